#pragma once

#include <string>

#include "render/render.h"

namespace talven::printers {

/// The drawing module (talven_render.so in ../lib/talven beside the program's folder, or in the
/// installed prefix's when that folder cannot be known, never beside the current directory),
/// loaded the first time a printer draws pages and kept loaded; null with the reason in
/// `*message`. A file that is not a whole shared object (cut short, say) is refused unloaded.
const render::RenderModule* LoadRenderModule(std::string* message);

}  // namespace talven::printers
