#pragma once

#include <cstdint>
#include <string>

#include "font_face.h"

namespace talven::preview {

/// Where a page's measurements start, for drawing a measuring grid; all values in dots from the
/// paper's top left corner.
struct PageFrame {
  double paper_width = 0;
  double paper_height = 0;
  double origin_x = 0;  ///< left edge of the logical page: where ESC *p0X puts the cursor
  double origin_y = 0;  ///< the top margin: where ESC *p0Y puts the cursor
};

/// One character placed on the page. The position is the left end of its baseline in dots from
/// the paper's top left corner; `advance` is the width of its character cell.
struct GlyphMark {
  uint8_t code = 0;  ///< the character in the PC character set (code page 437)
  double x = 0;
  double y = 0;
  double advance = 0;
  FontFace face;
  bool operator==(const GlyphMark&) const = default;
};

/// One row of raster graphics: `pixels` bits of `bits` (most significant bit first), each pixel
/// a square of `pixel_size` dots; (x, y) is the top left corner of the first pixel.
struct RasterRow {
  double x = 0;
  double y = 0;
  double pixel_size = 0;
  int pixels = 0;
  std::string bits;
  bool operator==(const RasterRow&) const = default;
};

/// The drawing surface that the interpreter draws pages on.
class Canvas {
 public:
  virtual ~Canvas() = default;
  /// Starts a page; every drawing call until EndPage belongs to it.
  virtual void BeginPage(const PageFrame& frame) = 0;
  virtual void DrawGlyph(const GlyphMark& glyph) = 0;
  virtual void DrawRaster(const RasterRow& row) = 0;
  /// Ends the page; `frame` holds the measuring origin in force at its end.
  virtual void EndPage(const PageFrame& frame) = 0;
  /// The advance width in dots of `code` in a proportional face.
  virtual double ProportionalAdvance(uint8_t code, const FontFace& face) = 0;
};

}  // namespace talven::preview
