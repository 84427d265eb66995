#pragma once

#include <cstddef>
#include <variant>
#include <vector>

#include "render/canvas.h"

namespace talven::render {

/// One drawing call of a page, as the canvas received it.
using PageMark = std::variant<GlyphMark, RasterRow, FillMark>;

/// A page as the interpreter drew it: its frame at the start and the end and every mark in
/// order, so that the page can be drawn later, elsewhere, or several times (once per band).
struct PageRecord {
  PageFrame begin;
  PageFrame end;
  std::vector<PageMark> marks;
  bool colour = false;  ///< whether any raster row has colour: the page ends as a colour page
  size_t bytes = 0;     ///< about what the marks hold
  size_t glyphs = 0;    ///< how many marks are characters

  /// Adds a mark, keeping `colour`, `bytes` and `glyphs` up to date.
  void Add(PageMark mark);
  /// Makes every mark's call on `canvas`, from BeginPage to EndPage.
  void Replay(Canvas& canvas) const;
};

}  // namespace talven::render
