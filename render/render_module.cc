// The entry of the drawing module: everything else in it stays hidden, so that its copy of the
// shared code never mixes with the loading program's.
#include "render/render_module.h"

#include "render/release_font_caches.h"

extern "C" __attribute__((visibility("default"))) const talven::render::RenderModule*
TalvenRenderModule() {
  static const talven::render::RenderModule module = {
      talven::render::RenderPdf,
      talven::render::RenderGrey,
      talven::render::ReleaseFontCaches,
  };
  return &module;
}
