/*
 * Clears cairo's static caches before fontconfig's, since cairo's cached fonts hold fontconfig
 * objects.
 */
#include "render/release_font_caches.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

namespace talven::render {

void ReleaseFontCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace talven::render
