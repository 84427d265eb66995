/*
 * Looks up pixels singly or as packed bytes, from rgb when filled, else from grey repeated in all
 * three channels.
 */
#include "render/pixel_page.h"

#include <cstddef>

namespace talven::render {

uint8_t PixelPage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 255;
  // Widened before multiplying, so a large page's index cannot overflow int.
  return grey[static_cast<size_t>(y) * width + x];
}

uint32_t PixelPage::Colour(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
  // The product copies the level into each channel: 0x80 gives 0x808080.
  if (rgb.empty()) return At(x, y) * 0x010101u;
  return rgb[static_cast<size_t>(y) * width + x];
}

std::vector<uint8_t> PixelPage::Rgb() const {
  std::vector<uint8_t> bytes(grey.size() * 3);
  // Counts by grey, so a filled rgb needs at least as many entries.
  for (size_t i = 0; i < grey.size(); ++i) {
    const uint32_t colour = rgb.empty() ? grey[i] * 0x010101u : rgb[i];
    bytes[i * 3] = static_cast<uint8_t>(colour >> 16);
    bytes[i * 3 + 1] = static_cast<uint8_t>(colour >> 8);
    bytes[i * 3 + 2] = static_cast<uint8_t>(colour);
  }
  return bytes;
}

}  // namespace talven::render
