// The entry of the drawing module: everything else in it stays hidden, so that its copy of the
// shared code never mixes with the loading program's.
#include "render/release_font_caches.h"
#include "render/render.h"
#include "render/render_to_memory.h"

namespace {

bool RenderGreyPages(std::string_view stream, const talven::render::Paper& paper,
                     const talven::render::FontMap& fonts, int dpi,
                     talven::render::RenderSummary* summary, talven::render::PixelPageSink sink,
                     void* context, std::string* error) {
  return talven::render::RenderGreyPages(
      stream, paper, fonts, dpi, summary,
      [sink, context](const talven::render::PixelPage& page) { return sink(context, page); },
      error);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const talven::render::RenderModule*
TalvenRenderModule() {
  static const talven::render::RenderModule module = {
      talven::render::kRenderModuleStamp,
      talven::render::RenderPdf,
      RenderGreyPages,
      talven::render::RenderPwgRaster,
      talven::render::Summarise,
      talven::render::ReleaseFontCaches,
  };
  return &module;
}
