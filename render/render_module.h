#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/render_to_memory.h"

namespace talven::render {

/// The drawing as the suite's programs load it (a module of its own, so that cairo and the
/// libraries it needs are loaded only by a run that draws pages): the functions of
/// render_to_memory.h and release_font_caches.h.
struct RenderModule {
  std::string (*render_pdf)(std::string_view stream, const Paper& paper, const FontMap& fonts,
                            RenderSummary* summary);
  std::vector<PixelPage> (*render_grey)(std::string_view stream, const Paper& paper,
                                        const FontMap& fonts, int dpi, RenderSummary* summary);
  void (*release_font_caches)();
};

/// The name of the module's one exported function, `const RenderModule* F()`.
inline constexpr const char* kRenderModuleEntry = "TalvenRenderModule";

}  // namespace talven::render
