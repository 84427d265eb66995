#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/font_face.h"

namespace talven::render {

/// Where a page's measurements start, for drawing a measuring grid; all values in dots from the
/// paper's top left corner.
struct PageFrame {
  double paper_width = 0;
  double paper_height = 0;
  double origin_x = 0;  ///< left edge of the logical page: where ESC *p0X puts the cursor
  double origin_y = 0;  ///< the top margin: where ESC *p0Y puts the cursor
  /// The printable area: where the printer can put ink. A canvas draws nothing outside it.
  double printable_left = 0;
  double printable_top = 0;
  double printable_right = 0;
  double printable_bottom = 0;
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

/// One row of raster graphics, each pixel a square of `pixel_size` dots; (x, y) is the top left
/// corner of the first pixel. A black row has `pixels` bits in `bits` (most significant bit
/// first, a set bit is black) and no `colours`; a colour row has one entry per pixel in
/// `colours`: light of red (4), green (2) and blue (1) added up, 7 white (no ink), 0 black.
struct RasterRow {
  double x = 0;
  double y = 0;
  double pixel_size = 0;
  int pixels = 0;
  std::string bits;
  std::vector<uint8_t> colours;
  bool operator==(const RasterRow&) const = default;
};

/// A filled rectangle (area fill), in dots from the paper's top left corner. `ink` is the
/// share of black from 0 to 1; `white` paints the rectangle white instead, over what is there.
struct FillMark {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double ink = 1;
  bool white = false;
  bool operator==(const FillMark&) const = default;
};

/// The drawing surface that the interpreter draws pages on.
class Canvas {
 public:
  virtual ~Canvas() = default;
  /// Starts a page; every drawing call until EndPage belongs to it.
  virtual void BeginPage(const PageFrame& frame) = 0;
  virtual void DrawGlyph(const GlyphMark& glyph) = 0;
  virtual void DrawRaster(const RasterRow& row) = 0;
  /// Draws an area fill; canvases that do not draw fills ignore it.
  virtual void DrawFill(const FillMark&) {}
  /// Ends the page; `frame` holds the measuring origin in force at its end.
  virtual void EndPage(const PageFrame& frame) = 0;
  /// The advance width in dots of `code` in a proportional face.
  virtual double ProportionalAdvance(uint8_t code, const FontFace& face) = 0;
};

}  // namespace talven::render
