#pragma once

#include <cstdint>
#include <optional>

namespace talven::render {

/// A filled rectangle in a character cell, in fractions of the cell's width and height from its
/// top left corner.
struct CellRect {
  double left;
  double top;
  double width;
  double height;
};

/// The block and line characters that must join seamlessly from cell to cell (frames of half
/// blocks, rulers of line characters) are drawn as exact rectangles rather than font glyphs.
std::optional<CellRect> CellShape(uint8_t code);

/// The character cell's top and height relative to the baseline, for a font of `points` points:
/// three quarters of the cell lie above the baseline.
double CellHeight(double points);
double CellTop(double baseline, double points);

}  // namespace talven::render
