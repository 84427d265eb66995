#include "render/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "render/task_pool.h"

namespace talven::render {
namespace {

/// A PNG read back with libpng (which checks every chunk's CRC and the data's Adler-32): its
/// rows as 8-bit grey or RGB, whatever the file's own form.
struct ReadPng {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 3 RGB
  std::vector<unsigned char> pixels;
};

ReadPng Decode(const std::string& bytes) {
  ReadPng read;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    ADD_FAILURE() << image.message;
    return read;
  }
  const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  read.width = static_cast<int>(image.width);
  read.height = static_cast<int>(image.height);
  read.channels = colour ? 3 : 1;
  read.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, read.pixels.data(), 0, nullptr)) {
    ADD_FAILURE() << image.message;
  }
  return read;
}

struct Surface {
  explicit Surface(cairo_format_t format, int width, int height)
      : surface(cairo_image_surface_create(format, width, height)) {}
  ~Surface() { cairo_surface_destroy(surface); }
  cairo_surface_t* surface;
};

/// A page of `width` x `height` mostly white, with ink of `levels` kinds spread over it: 2 is
/// black only, 3 adds one grey, more than 256 (on a colour page) gives as many colours. Every
/// `rows_apart`th row has ink (none when 0): on every row, the dots differ from the row above.
void Paint(cairo_surface_t* surface, int levels, int rows_apart) {
  if (rows_apart == 0) return;
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const bool colour = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  int next = 0;
  for (int y = 0; y < height; y += rows_apart) {
    for (int x = y % 11; x < width; x += 5 + y % 3) {
      unsigned char* at = data + static_cast<size_t>(y) * stride;
      const int kind = next++ % (levels - 1);
      if (!colour) {
        at[x] = kind == 0 ? 255 : static_cast<unsigned char>(40 + kind);
        continue;
      }
      // Opaque colours (premultiplied is the same): black, then others by number.
      const uint32_t pixel =
          0xFF000000u | (kind == 0 ? 0 : static_cast<uint32_t>(kind) * 2654435u % 0xFFFFFFu);
      std::memcpy(at + x * 4, &pixel, 4);
    }
  }
  cairo_surface_mark_dirty(surface);
}

/// The pixel at (x, y) as it should read back: grey, or RGB over white paper.
std::vector<unsigned char> Expected(cairo_surface_t* surface, int x, int y) {
  const unsigned char* row = cairo_image_surface_get_data(surface) +
                             static_cast<size_t>(y) * cairo_image_surface_get_stride(surface);
  if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8) {
    return {static_cast<unsigned char>(255 - row[x])};
  }
  uint32_t pixel;
  std::memcpy(&pixel, row + x * 4, 4);
  const uint32_t rgb = OverWhite(pixel);
  return {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
          static_cast<unsigned char>(rgb)};
}

TEST(PngWriterTest, EveryKindReadsBackTheSameOnOneThreadAndOnMany) {
  // Letter at 300 dpi spans several bands; odd widths end rows in the middle of a byte.
  // Pages with ink every row mix rows kept as they are with rows filtered against the row above.
  struct Case {
    cairo_format_t format;
    int width, height, levels, rows_apart;
    PngKind kind;
  };
  const Case cases[] = {
      {CAIRO_FORMAT_A8, 2550, 3300, 2, 7, PngKind::kOneBit},
      {CAIRO_FORMAT_A8, 2550, 3300, 2, 0, PngKind::kOneBit},  // blank
      {CAIRO_FORMAT_A8, 2550, 3300, 2, 1, PngKind::kOneBit},
      {CAIRO_FORMAT_A8, 13, 5, 2, 7, PngKind::kOneBit},
      {CAIRO_FORMAT_A8, 2550, 3300, 3, 7, PngKind::kGrey},
      {CAIRO_FORMAT_A8, 2550, 3300, 3, 1, PngKind::kGrey},
      {CAIRO_FORMAT_A8, 1, 1, 2, 7, PngKind::kOneBit},
      {CAIRO_FORMAT_ARGB32, 850, 1100, 20, 7, PngKind::kColour},    // a palette
      {CAIRO_FORMAT_ARGB32, 850, 1100, 1000, 7, PngKind::kColour},  // RGB
  };
  TaskPool one(1);
  TaskPool many(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " levels " +
                 std::to_string(c.levels) + " rows apart " + std::to_string(c.rows_apart));
    Surface page(c.format, c.width, c.height);
    Paint(page.surface, c.levels, c.rows_apart);
    std::string serial;
    std::string parallel;
    PngKind kind;
    EncodePagePng(page.surface, 300, one, serial, &kind);
    EncodePagePng(page.surface, 300, many, parallel);
    EXPECT_EQ(kind, c.kind);
    EXPECT_TRUE(serial == parallel);
    const ReadPng read = Decode(serial);
    ASSERT_EQ(read.width, c.width);
    ASSERT_EQ(read.height, c.height);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const auto want = Expected(page.surface, x, y);
        ASSERT_EQ(static_cast<int>(want.size()), read.channels);
        wrong +=
            std::memcmp(want.data(),
                        read.pixels.data() + (static_cast<size_t>(y) * c.width + x) * read.channels,
                        want.size()) != 0;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Waited for either way, also by WaitOnly, which on a pool without workers must run the tasks
// itself.
TEST(TaskPoolTest, TasksThatWaitForTasksFinishOnAnyNumberOfThreads) {
  for (const int threads : {1, 2, 8}) {
    TaskPool pool(threads);
    std::vector<std::atomic<int>> runs(64);
    std::vector<std::shared_ptr<TaskPool::Task>> outer;
    for (int t = 0; t < 8; ++t) {
      outer.push_back(pool.Start(
          [&pool, &runs, t] { pool.ForEach(8, [&runs, t](int i) { ++runs[t * 8 + i]; }); }));
    }
    for (size_t t = 0; t < outer.size(); ++t) {
      if (t % 2 == 0) {
        pool.Wait(outer[t]);
      } else {
        pool.WaitOnly(outer[t]);
      }
    }
    for (const auto& count : runs) EXPECT_EQ(count.load(), 1) << threads << " threads";
  }
}

}  // namespace
}  // namespace talven::render
