#pragma once

#include <string>

namespace talven::files {

/// The settings that say where the font map is: TALVEN_FONTS, XDG_CONFIG_HOME, HOME and
/// XDG_CONFIG_DIRS (each null when unset).
struct FontMapPlaces {
  const char* talven_fonts = nullptr;
  const char* xdg_config_home = nullptr;
  const char* home = nullptr;
  const char* xdg_config_dirs = nullptr;
};

/// The places as this process's environment gives them.
FontMapPlaces FontMapPlacesFromEnvironment();

/// The font map file to read, and whether a setting named it (then it must be readable).
struct FontMapFile {
  std::string path;  ///< empty when there is none
  bool named = false;
};

/// Finds the font map of talven-preview and of the printers that draw pages: TALVEN_FONTS when
/// set and not empty; else the first that exists of the user's map,
/// `$XDG_CONFIG_HOME/talven/fonts.map` (`$HOME/.config/talven/fonts.map` when XDG_CONFIG_HOME is
/// unset or not absolute), and the system's, `DIR/talven/fonts.map` for each absolute DIR of the
/// colon-separated `$XDG_CONFIG_DIRS` (`/etc/xdg` when it is unset or empty).
FontMapFile FindFontMap(const FontMapPlaces& places);

}  // namespace talven::files
