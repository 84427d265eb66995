/*
 * Picks the font map from settings passed in as plain pointers, so the search itself never reads
 * the environment. A map named outright wins; otherwise a list of candidate paths is built in
 * order of preference and the first that exists is returned.
 */
#include "platform/files/font_map_location.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace talven::files {
namespace {

constexpr char kMapInFolder[] = "/talven/fonts.map";
constexpr char kSystemFolders[] = "/etc/xdg";

bool Exists(const std::string& path) {
  struct stat st;
  // stat follows links, so a dangling link counts as missing.
  return stat(path.c_str(), &st) == 0;
}

// The user's map first, then the system's, in the order the XDG base directories give them; a
// folder that is not absolute is to be ignored.
std::vector<std::string> Candidates(const FontMapPlaces& places) {
  std::vector<std::string> candidates;
  if (places.xdg_config_home && places.xdg_config_home[0] == '/') {
    candidates.push_back(std::string(places.xdg_config_home) + kMapInFolder);
  } else if (places.home && *places.home) {
    candidates.push_back(std::string(places.home) + "/.config" + kMapInFolder);
  }
  std::string_view dirs =
      places.xdg_config_dirs && *places.xdg_config_dirs ? places.xdg_config_dirs : kSystemFolders;
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    // At the last entry colon is npos and substr takes all that is left. "/a:b:/c" yields
    // candidates under /a and /c; the relative b is skipped.
    const std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty() && dir[0] == '/') candidates.push_back(std::string(dir) + kMapInFolder);
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return candidates;
}

}  // namespace

FontMapPlaces FontMapPlacesFromEnvironment() {
  return {std::getenv("TALVEN_FONTS"), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
          std::getenv("XDG_CONFIG_DIRS")};
}

FontMapFile FindFontMap(const FontMapPlaces& places) {
  // Returned without an existence check, so a mistyped name reaches the caller instead of silently
  // giving way to another map.
  if (places.talven_fonts && *places.talven_fonts) return {places.talven_fonts, true};
  for (const std::string& candidate : Candidates(places)) {
    if (Exists(candidate)) return {candidate, false};
  }
  return {};
}

}  // namespace talven::files
