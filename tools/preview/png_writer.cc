#include "png_writer.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace talven::preview {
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

struct PageImage {
  const unsigned char* data;
  int width;
  int height;
  int stride;
  int dpi;
  PngKind kind;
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
  // from neighbours only cost time on such rows.
  png_set_filter(png, PNG_FILTER_TYPE_BASE,
                 kind == PngKind::kGrey ? PNG_FILTER_UP : PNG_FILTER_NONE);
  png_set_compression_level(png, kind == PngKind::kOneBit ? 6 : 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(page.height),
               kind == PngKind::kOneBit ? 1 : 8,
               kind == PngKind::kColour ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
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
        for (int x = 0; x < width; ++x) {
          line[x * 3] = static_cast<unsigned char>(pixels[x] >> 16);
          line[x * 3 + 1] = static_cast<unsigned char>(pixels[x] >> 8);
          line[x * 3 + 2] = static_cast<unsigned char>(pixels[x]);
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
  const bool colour = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
  const PngKind kind = colour                                           ? PngKind::kColour
                       : OnlyBlackAndWhite(data, width, height, stride) ? PngKind::kOneBit
                                                                        : PngKind::kGrey;
  if (kind_out != nullptr) *kind_out = kind;
  std::vector<unsigned char> line(static_cast<size_t>(width) * 3 + 8);
  std::string png_error;
  if (!Encode({data, width, height, stride, dpi, kind}, file, line.data(), png_error)) {
    error = "cannot write " + path + ": " + (png_error.empty() ? "PNG error" : png_error);
    return false;
  }
  return true;
}

}  // namespace talven::preview
