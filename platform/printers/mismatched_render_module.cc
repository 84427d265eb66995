// A drawing module from "another build": its stamp differs from this build's in the one field
// named by TALVEN_MISMATCHED_FIELD, and it has no drawing at all (a program that accepted it
// would call a null function). The loader's test installs it beside a copy of a program.
#include "render/render.h"

extern "C" __attribute__((visibility("default"))) const talven::render::RenderModule*
TalvenRenderModule() {
  static const talven::render::RenderModule module = [] {
    talven::render::RenderModule other{};
    other.stamp = talven::render::kRenderModuleStamp;
    other.stamp.TALVEN_MISMATCHED_FIELD += 8;
    return other;
  }();
  return &module;
}
