// The entry of the drawing module: everything else in it stays hidden, so that its copy of the
// shared code never mixes with the loading program's.
#include "render/release_font_caches.h"
#include "render/render.h"
#include "render/render_to_memory.h"

extern "C" __attribute__((visibility("default"))) const talven::render::RenderModule*
TalvenRenderModule() {
  static const talven::render::RenderModule module = {
      talven::render::kRenderModuleStamp,
      talven::render::RenderPdf,
      talven::render::RenderGrey,
      talven::render::ReleaseFontCaches,
  };
  return &module;
}
