#pragma once

#include <cairo.h>

#include <vector>

#include "render/canvas.h"

namespace talven::render {

/// Consecutive raster rows gathered into one picture, so that a page of raster is drawn as a
/// few images rather than as one rectangle per run of pixels (much faster, and a far smaller
/// PDF). Rows join while they continue the strip: same left edge and pixel size, each just
/// below the last, up to a bounded height.
class RasterStrip {
 public:
  /// Whether `row` continues the strip (always true for an empty strip).
  bool Continues(const RasterRow& row) const;
  void Add(const RasterRow& row);
  bool empty() const { return rows_.empty(); }
  /// Whether any row has colour: the strip is then drawn as a colour picture.
  bool colour() const { return colour_; }
  /// Draws the strip on `cr` and empties it: ink rows as a mask of the current source, colour
  /// rows as a picture whose white pixels are transparent, as the printer leaves them.
  void DrawAndClear(cairo_t* cr);

 private:
  static constexpr int kMostRows = 256;
  std::vector<RasterRow> rows_;
  int pixels_ = 0;
  bool colour_ = false;
};

}  // namespace talven::render
