#pragma once

#include <string>

#include "render/render.h"

namespace talven::printers {

/// The drawing module (talven_render.so in ../lib/talven beside the program's folder), loaded
/// the first time a printer draws pages and kept loaded; null with the reason in `*message`.
const render::RenderModule* LoadRenderModule(std::string* message);

}  // namespace talven::printers
