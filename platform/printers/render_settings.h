#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/font_map_location.h"
#include "platform/printers/paper_size.h"
#include "render/font_map.h"
#include "render/render.h"

namespace talven::printers {

/// How the printers that render draw soft fonts: the font map and the file it came from.
struct RenderSettings {
  render::FontMap fonts;
  std::string fonts_file;  ///< empty when there is none
  PaperChoice paper;       ///< the user's paper (paper_size.h)
};

/// Reads the font map that files::FindFontMap finds in `places`; there may be none. False with
/// `*error` when the map found or named cannot be read or is malformed.
bool LoadRenderSettings(const files::FontMapPlaces& places, RenderSettings* settings,
                        std::string* error);

/// The lines that tell the user which font IDs of a rendered run the map did not know.
std::vector<std::string> UnknownFontNotes(const render::RenderSummary& summary,
                                          const RenderSettings& settings);

}  // namespace talven::printers
