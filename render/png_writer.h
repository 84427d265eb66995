#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "render/task_pool.h"

namespace talven::render {

/// How a page was written.
enum class PngKind { kOneBit, kGrey, kColour };

/// A pixel of a colour page (premultiplied ARGB, transparent where the paper shows) as it
/// looks on white paper, 0xRRGGBB.
inline uint32_t OverWhite(uint32_t argb) {
  const uint32_t clear = 255 - (argb >> 24);
  return ((((argb >> 16) & 0xFF) + clear) << 16) | ((((argb >> 8) & 0xFF) + clear) << 8) |
         ((argb & 0xFF) + clear);
}

/// The grey level of a colour on white paper (0xRRGGBB, as OverWhite gives it): the mean of its
/// three lights.
inline uint8_t GreyOf(uint32_t rgb) {
  return static_cast<uint8_t>((((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 3);
}

/// An image page's pixels as cairo holds them: ink (A8, 255 black), or with `colour`
/// premultiplied ARGB32, transparent where the paper shows; rows `stride` bytes apart.
struct PagePixels {
  const unsigned char* data;
  int width;
  int height;
  int stride;
  bool colour;
  const unsigned char* Row(int y) const { return data + static_cast<size_t>(y) * stride; }
};

/// The pixels of an image surface, with every drawing on it done.
PagePixels PixelsOf(cairo_surface_t* surface);

/// The grey levels (0 black to 255 white) of the first `width` pixels of a row of an image page:
/// ink (A8, 255 black), or with `colour` premultiplied ARGB32, transparent where the paper shows.
void GreyOfRow(const unsigned char* row, int width, bool colour, uint8_t* grey);

/// Encodes an image page as a PNG of `dpi` dots per inch into `png`. An A8 surface holds ink
/// (alpha 255 is black): it becomes a 1-bit picture when every pixel is black or white, else
/// 8-bit grey; an ARGB32 surface, transparent where the paper shows, becomes an 8-bit palette
/// picture of at most 256 colours, else 8-bit RGB. Settings are chosen for pages that are mostly
/// white. The page is compressed in bands of rows on `pool`; the bytes are the same whatever the
/// pool's size. Throws std::bad_alloc when memory runs out.
void EncodePagePng(cairo_surface_t* surface, int dpi, TaskPool& pool, std::string& png,
                   PngKind* kind = nullptr);

}  // namespace talven::render
