// The entry of the drawing module: everything else in it stays hidden, so that its copy of the
// shared code never mixes with the loading program's.
#include "render/render_module.h"

#include "render/release_font_caches.h"

extern "C" __attribute__((visibility("default"))) const talven::preview::RenderModule*
TalvenRenderModule() {
  static const talven::preview::RenderModule module = {
      talven::preview::RenderPdf,
      talven::preview::RenderGrey,
      talven::preview::ReleaseFontCaches,
  };
  return &module;
}
