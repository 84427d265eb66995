#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "render/font_map.h"
#include "render/page_output.h"
#include "render/paper.h"
#include "render/pcl_interpreter.h"

namespace talven::render {

/// What drawing a stream gave besides the pages: the same facts the preview's summary names.
struct RenderSummary {
  std::vector<PageSummary> pages;
  std::set<int> unknown_font_ids;  ///< font IDs the stream selected that `fonts` does not hold
};

/// Draws `stream` with the preview's interpreter and canvas into one PDF document held in
/// memory, each page the size of `paper`. Empty when the stream puts nothing on paper.
std::string RenderPdf(std::string_view stream, const Paper& paper, const FontMap& fonts,
                      RenderSummary* summary);

/// Draws `stream` as RenderPdf does, each page as grey levels at `dpi` (25 to 600).
std::vector<PixelPage> RenderGrey(std::string_view stream, const Paper& paper, const FontMap& fonts,
                                  int dpi, RenderSummary* summary);

}  // namespace talven::render
