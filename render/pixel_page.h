#pragma once

#include <cstdint>
#include <vector>

namespace talven::render {

/// A page kept in memory as grey levels (0 black to 255 white), for measuring; a colour page
/// also keeps its colours.
struct PixelPage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;
  std::vector<uint32_t> rgb;  ///< 0xRRGGBB per pixel; empty for a black-and-white page
  /// Grey level at (x, y); white outside the page.
  uint8_t At(int x, int y) const;
  bool Inked(int x, int y) const { return At(x, y) < 128; }
  /// Colour at (x, y) as 0xRRGGBB; white outside the page.
  uint32_t Colour(int x, int y) const;
  /// The whole page as three bytes a pixel (red, green, blue), row after row.
  std::vector<uint8_t> Rgb() const;
};

}  // namespace talven::render
