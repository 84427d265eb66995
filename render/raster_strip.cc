/*
 * Paints a stack of raster rows as one cairo image instead of row by row. The first row fixes the
 * place and scale of the whole picture and Add() checks nothing, so Continues() has to be asked
 * first and DrawAndClear() called when it refuses. A single coloured row turns the strip into an
 * ARGB32 picture; otherwise it stays a 1-bit mask.
 */
#include "render/raster_strip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace talven::render {
namespace {

bool LittleEndian() {
  const uint32_t one = 1;
  uint8_t first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

/// Bit order of cairo's 1-bit pictures: the first pixel is the lowest bit of a 32-bit word,
/// which on a little-endian machine is the lowest bit of the first byte.
uint8_t ToA1(uint8_t msb_first) {
  if (!LittleEndian()) return msb_first;
  // Reverses the bits: 0xC0, the two leftmost pixels, becomes 0x03.
  uint8_t out = 0;
  for (int i = 0; i < 8; ++i) out |= static_cast<uint8_t>(((msb_first >> i) & 1) << (7 - i));
  return out;
}

bool Bit(const RasterRow& row, int i) {
  const auto byte = static_cast<size_t>(i / 8);
  return i < row.pixels && byte < row.bits.size() &&
         (static_cast<uint8_t>(row.bits[byte]) >> (7 - i % 8)) & 1;
}

}  // namespace

bool RasterStrip::Continues(const RasterRow& row) const {
  if (rows_.empty()) return true;
  const RasterRow& last = rows_.back();
  // The positions must match exactly: after a row at y 100 with pixel size 0.5, only one at 100.5
  // joins, so a skipped row ends the strip.
  return rows_.size() < kMostRows && row.x == last.x && row.pixel_size == last.pixel_size &&
         row.y == last.y + last.pixel_size;
}

void RasterStrip::Add(const RasterRow& row) {
  rows_.push_back(row);
  // Rows may differ in width; the picture takes the widest, and shorter rows stay transparent on
  // the right.
  pixels_ = std::max(pixels_, row.pixels);
  colour_ = colour_ || !row.colours.empty();
}

void RasterStrip::DrawAndClear(cairo_t* cr) {
  if (rows_.empty()) return;
  const int height = static_cast<int>(rows_.size());
  cairo_surface_t* picture =
      cairo_image_surface_create(colour_ ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A1, pixels_, height);
  unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  if (data != nullptr) {
    for (int y = 0; y < height; ++y) {
      const RasterRow& row = rows_[static_cast<size_t>(y)];
      unsigned char* line = data + static_cast<size_t>(y) * stride;
      if (!colour_) {
        const int bytes = std::min<int>((row.pixels + 7) / 8, static_cast<int>(row.bits.size()));
        for (int b = 0; b < bytes; ++b) {
          uint8_t value = static_cast<uint8_t>(row.bits[static_cast<size_t>(b)]);
          const int beyond = (b + 1) * 8 - row.pixels;  // pixels past the row's end
          // For 12 pixels, the second byte has 4 bits beyond the end and is masked with 0xF0.
          if (beyond > 0) value &= static_cast<uint8_t>(0xFF << beyond);
          line[b] = ToA1(value);
        }
        continue;
      }
      auto* pixels = reinterpret_cast<uint32_t*>(line);
      const auto put = [&](int x, uint8_t c) {
        if (c == 7) return;  // white: transparent, the page shows through
        // Bits 4, 2 and 1 are red, green and blue: 3 gives opaque cyan, 0 black.
        pixels[x] = 0xFF000000u | ((c & 4) ? 0xFF0000u : 0) | ((c & 2) ? 0xFF00u : 0) |
                    ((c & 1) ? 0xFFu : 0);
      };
      if (!row.colours.empty()) {
        const int count = std::min<int>(row.pixels, static_cast<int>(row.colours.size()));
        const uint8_t* colours = row.colours.data();
        for (int x = 0; x < count; ++x) put(x, colours[x]);
        continue;
      }
      // An ink row in a colour strip becomes black on transparent.
      for (int x = 0; x < row.pixels; ++x) put(x, Bit(row, x) ? 0 : 7);
    }
    // Cairo must be told that the pixels were written directly, or it may draw stale contents.
    cairo_surface_mark_dirty(picture);
    const RasterRow& first = rows_.front();
    cairo_save(cr);
    cairo_translate(cr, first.x, first.y);
    cairo_scale(cr, first.pixel_size, first.pixel_size);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    if (colour_) {
      cairo_set_source(cr, pattern);
      cairo_paint(cr);
    } else {
      cairo_mask(cr, pattern);
    }
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
  }
  cairo_surface_destroy(picture);
  rows_.clear();
  pixels_ = 0;
  colour_ = false;
}

}  // namespace talven::render
