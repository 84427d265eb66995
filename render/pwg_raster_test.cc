// PWG raster pages: lines packed as the format has them, and bands of rows that make the same
// bytes as the page encoded whole.
#include "render/pwg_raster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/task_pool.h"

namespace talven::render {
namespace {

TEST(PwgRasterTest, HandMadeLines) {
  // A 1-bit page 24 pixels wide: three equal lines (ink in the first byte only), then a line
  // of three different bytes, then a line of one ink byte between two blank ones.
  PixelPage page;
  page.width = 24;
  page.height = 5;
  page.grey.assign(24 * 5, 255);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 8; ++x) page.grey[y * 24 + x] = 0;
  }
  page.grey[3 * 24 + 0] = 0;   // 0x80
  page.grey[3 * 24 + 15] = 0;  // 0x01
  page.grey[3 * 24 + 16] = 0;  // 0x80, then 0x80 0x01 0x80: all differ from their next
  for (int x = 8; x < 16; ++x) page.grey[4 * 24 + x] = 0;
  const std::string raster = EncodePwgRaster({page}, {300, PwgType::kBlack1, "na_letter_8.5x11in"});
  ASSERT_EQ(raster.substr(0, 4), "RaS2");
  const std::string lines = raster.substr(4 + 1796);
  const std::string expected = {
      '\x02', '\x00', '\xFF', '\x01', '\x00',  // 3 lines: FF once, then 00 twice
      '\x00', '\xFE', '\x80', '\x01', '\x80',  // 1 line: three literal bytes
      '\x00', '\xFE', '\x00', '\xFF', '\x00',  // 1 line: 00, FF, 00 literally
  };
  EXPECT_EQ(lines, expected);
}

TEST(PwgRasterTest, BandsMakeThePageEncodedWhole) {
  // Given runs of equal lines longer than a band and than the 256 lines one repeat holds, which
  // cross the bands' edges at every count of bands, and lines that change every row: each kind
  // of page encoded in bands is the page encoded whole.
  const int width = 70;
  const int height = 3000;
  const auto row = [](int y, uint8_t* grey) {
    for (int x = 0; x < width; ++x) {
      uint8_t level = 255;
      if (y >= 700 && y < 1301) level = x < 20 ? 0 : 255;  // 601 equal lines
      if (y >= 1301 && y < 1700) level = static_cast<uint8_t>((x * 11 + y * 5) & 0xFF);
      if (y >= 2100) level = static_cast<uint8_t>(x % 9 == 0 ? 40 : 200);  // to the end
      grey[x] = level;
    }
  };
  for (const PwgType type : {PwgType::kBlack1, PwgType::kGrey8, PwgType::kSrgb8}) {
    const PwgPageKind kind{300, type, "na_letter_8.5x11in"};
    const std::string whole = EncodePwgPage(width, height, kind, row);
    for (const int threads : {2, 7, 23}) {
      TaskPool pool(threads);
      EXPECT_TRUE(EncodePwgPage(width, height, kind, row, &pool) == whole)
          << static_cast<int>(type) << " in " << threads << " bands";
    }
  }
}

}  // namespace
}  // namespace talven::render
