#include "render/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace talven::render {
namespace {

bool OnlyBlackAndWhite(const unsigned char* data, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      if (row[x] != 0 && row[x] != 255) return false;
    }
  }
  return true;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error != nullptr && error->empty()) *error = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

/// The colours of a colour page, when there are at most 256 of them (raster colours and the
/// greys of smoothed text usually are): the page is then written with a palette, a third of
/// the bytes to compress.
class Palette {
 public:
  /// Collects the page's colours; false when there are more than 256.
  bool Collect(const unsigned char* data, int width, int height, int stride) {
    uint32_t last = 0xFFFFFFFFu;
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < width; ++x) {
        if (row[x] == last) continue;
        last = row[x];
        if (Index(OverWhite(row[x])) < 0) return false;
      }
    }
    return true;
  }
  /// The palette index of `colour`, adding it while there is room; -1 when full.
  int Index(uint32_t colour) {
    size_t slot = (colour * 2654435761u) >> 23;  // 9 bits: 512 slots for at most 256 colours
    while (used_[slot]) {
      if (keys_[slot] == colour) return values_[slot];
      slot = (slot + 1) % kSlots;
    }
    if (colours_.size() == 256) return -1;
    used_[slot] = true;
    keys_[slot] = colour;
    values_[slot] = static_cast<int>(colours_.size());
    colours_.push_back(colour);
    return values_[slot];
  }
  const std::vector<uint32_t>& colours() const { return colours_; }

 private:
  static constexpr size_t kSlots = 512;
  std::array<bool, kSlots> used_{};
  std::array<uint32_t, kSlots> keys_{};
  std::array<int, kSlots> values_{};
  std::vector<uint32_t> colours_;
};

struct PageImage {
  const unsigned char* data;
  int width;
  int height;
  int stride;
  int dpi;
  PngKind kind;
  Palette* palette;  ///< for a colour page of at most 256 colours, else null
};

/// Encodes the page into `file`, one row at a time through `line`. Holds no C++ objects of its
/// own, since libpng reports errors by a long jump.
bool Encode(const PageImage& page, FILE* file, unsigned char* line, std::string& png_error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &png_error, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const PngKind kind = page.kind;
  const int width = page.width;
  png_init_io(png, file);
  // A page is mostly white: runs of equal bytes are what zlib finds, and filters that predict
  // from neighbours cost more time than they save bytes on such rows.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // Run-length matching suits grey and colour pages (smoothed edges, dithered dots) best; a
  // 1-bit page packs eight pixels a byte and gains from the full search.
  if (kind == PngKind::kOneBit) {
    png_set_compression_level(png, 6);
  } else {
    png_set_compression_level(png, 3);
    png_set_compression_strategy(png, Z_RLE);
  }
  Palette* palette = page.palette;
  const int colour_type = kind != PngKind::kColour ? PNG_COLOR_TYPE_GRAY
                          : palette != nullptr     ? PNG_COLOR_TYPE_PALETTE
                                                   : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(page.height),
               kind == PngKind::kOneBit ? 1 : 8, colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_color entries[256];
  if (palette != nullptr) {
    const auto& colours = palette->colours();
    for (size_t i = 0; i < colours.size(); ++i) {
      entries[i] = {static_cast<png_byte>(colours[i] >> 16), static_cast<png_byte>(colours[i] >> 8),
                    static_cast<png_byte>(colours[i])};
    }
    png_set_PLTE(png, info, entries, static_cast<int>(colours.size()));
  }
  const auto per_metre = static_cast<png_uint_32>(std::lround(page.dpi / 0.0254));
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < page.height; ++y) {
    const unsigned char* row = page.data + static_cast<size_t>(y) * page.stride;
    switch (kind) {
      case PngKind::kOneBit:
        std::fill(line, line + (width + 7) / 8, 0);
        for (int x = 0; x < width; ++x) {
          if (row[x] == 0) line[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
        break;
      case PngKind::kGrey:
        for (int x = 0; x < width; ++x) line[x] = static_cast<unsigned char>(255 - row[x]);
        break;
      case PngKind::kColour: {
        const auto* pixels = reinterpret_cast<const uint32_t*>(row);
        if (palette != nullptr) {
          // Neighbours are mostly the same (white paper): look a colour up once per run.
          uint32_t last = ~pixels[0];
          unsigned char index = 0;
          for (int x = 0; x < width; ++x) {
            if (pixels[x] != last) {
              last = pixels[x];
              index = static_cast<unsigned char>(palette->Index(OverWhite(last)));
            }
            line[x] = index;
          }
          break;
        }
        for (int x = 0; x < width; ++x) {
          const uint32_t colour = OverWhite(pixels[x]);
          line[x * 3] = static_cast<unsigned char>(colour >> 16);
          line[x * 3 + 1] = static_cast<unsigned char>(colour >> 8);
          line[x * 3 + 2] = static_cast<unsigned char>(colour);
        }
        break;
      }
    }
    png_write_row(png, line);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePagePng(cairo_surface_t* surface, FILE* file, const std::string& path, int dpi,
                  std::string& error, PngKind* kind_out) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const bool colour = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  const PngKind kind = colour                                           ? PngKind::kColour
                       : OnlyBlackAndWhite(data, width, height, stride) ? PngKind::kOneBit
                                                                        : PngKind::kGrey;
  if (kind_out != nullptr) *kind_out = kind;
  std::vector<unsigned char> line(static_cast<size_t>(width) * 3 + 8);
  std::string png_error;
  auto palette = std::make_unique<Palette>();
  const bool few_colours =
      kind == PngKind::kColour && palette->Collect(data, width, height, stride);
  if (!Encode({data, width, height, stride, dpi, kind, few_colours ? palette.get() : nullptr}, file,
              line.data(), png_error)) {
    error = "cannot write " + path + ": " + (png_error.empty() ? "PNG error" : png_error);
    return false;
  }
  return true;
}

}  // namespace talven::render
