#pragma once

#include <vector>

#include "render/canvas.h"

namespace talven::render::testing {

/// A canvas that keeps every drawing call, for tests of the interpreter without pixels.
/// A proportional character is half as wide as its font is high.
class RecordingCanvas : public Canvas {
 public:
  struct Page {
    PageFrame begin;
    PageFrame end;
    std::vector<GlyphMark> glyphs;
    std::vector<RasterRow> rasters;
    std::vector<FillMark> fills;
  };

  void BeginPage(const PageFrame& frame) override { pages.push_back({frame, {}, {}, {}, {}}); }
  void DrawGlyph(const GlyphMark& glyph) override { pages.back().glyphs.push_back(glyph); }
  void DrawRaster(const RasterRow& row) override { pages.back().rasters.push_back(row); }
  void DrawFill(const FillMark& fill) override { pages.back().fills.push_back(fill); }
  void EndPage(const PageFrame& frame) override { pages.back().end = frame; }
  double ProportionalAdvance(uint8_t, const FontFace& face) override {
    return face.points * 300 / 72 / 2;
  }

  std::vector<Page> pages;
};

}  // namespace talven::render::testing
