#include "render/pixel_page.h"

#include <cstddef>

namespace talven::render {

uint8_t PixelPage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 255;
  return grey[static_cast<size_t>(y) * width + x];
}

uint32_t PixelPage::Colour(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
  if (rgb.empty()) return At(x, y) * 0x010101u;
  return rgb[static_cast<size_t>(y) * width + x];
}

}  // namespace talven::render
