// Pixel probes of rendered pages at 300 dpi, where one pixel is one printer dot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cairo_canvas.h"
#include "fixture_streams.h"
#include "page_output.h"
#include "pcl_interpreter.h"

namespace talven::preview {
namespace {

using namespace testing;

constexpr int kLeftEdge = 75;

const FontMap kFonts = {
    {5, {true, 10, 30, 3, "DejaVu Serif"}},
    {12, {true, 10, 14, 0, "DejaVu Sans"}},
};

std::vector<PixelPage> Render(const std::string& stream, bool grid = false) {
  MemoryPages output;
  CairoCanvas canvas(output, grid);
  PclInterpreter interpreter(canvas, kLetter, kFonts);
  interpreter.Run(stream);
  return output.pages();
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  bool empty() const { return right < 0; }
};

/// The bounding box of the ink inside [x0, x1) x [y0, y1).
Box InkBox(const PixelPage& page, int x0, int y0, int x1, int y1) {
  Box box;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (!page.Inked(x, y)) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

/// The middles of the runs of ink down the pixel column x.
std::vector<double> InkRunsDown(const PixelPage& page, int x, int y0, int y1) {
  std::vector<double> middles;
  int start = -1;
  for (int y = y0; y <= y1; ++y) {
    const bool ink = y < y1 && page.Inked(x, y);
    if (ink && start < 0) start = y;
    if (!ink && start >= 0) {
      middles.push_back((start + y) / 2.0);
      start = -1;
    }
  }
  return middles;
}

TEST(RenderTest, BoxframeFrameSizeAndPlace) {
  const auto pages = Render(BoxframeStream());
  ASSERT_EQ(pages.size(), 1u);
  const PixelPage& page = pages[0];
  // Cells of 30 x 50 dots; the first baseline after ESC &a90V and CR LF is 150 + 37.5 + 50
  // and a cell reaches 37.5 dots above its baseline, so the frame's top edge is at dot 200.
  // Left: the right half of the first cell (15 dots in); right: the left half of column 33.
  const Box frame = InkBox(page, 0, 0, page.width, page.height);
  EXPECT_EQ(frame.left, kLeftEdge + 15);
  EXPECT_EQ(frame.right, kLeftEdge + 33 * 30 + 15 - 1);
  EXPECT_EQ(frame.top, 200);
  EXPECT_EQ(frame.bottom, 200 + 10 * 50 - 1);  // the lower half of the 10th line's cell
  // 990 dots wide and 500 high (ten lines of 50 dots); the sides join without gaps.
  EXPECT_EQ(InkRunsDown(page, kLeftEdge + 20, 0, page.height).size(), 1u);
  EXPECT_EQ(InkRunsDown(page, kLeftEdge + 33 * 30 + 5, 0, page.height).size(), 1u);
  for (int x = frame.left; x <= frame.right; ++x) ASSERT_TRUE(page.Inked(x, 210)) << x;
  for (int x = frame.left; x <= frame.right; ++x) ASSERT_TRUE(page.Inked(x, 680)) << x;
  EXPECT_TRUE(InkBox(page, kLeftEdge + 31, 226, kLeftEdge + 989, 661).empty());
}

TEST(RenderTest, MirelaTicksLabelsAndTitleLetters) {
  const auto pages = Render(MirelaStream("12", ""));
  ASSERT_EQ(pages.size(), 1u);
  const PixelPage& page = pages[0];
  // The line character's stroke lies in the middle of its cell, 12.5 dots above the baseline.
  const auto ticks = InkRunsDown(page, kLeftEdge + 15, 0, page.height);
  ASSERT_EQ(ticks.size(), 291u);
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_NEAR(ticks[i], 150 + 10.0 * i - 12.5, 1) << "tick " << i;
  }
  // Long ticks: a second line character at multiples of 50 only.
  const auto long_ticks = InkRunsDown(page, kLeftEdge + 45, 0, page.height);
  EXPECT_EQ(long_ticks.size(), 59u);

  // A label at every hundred rows, set 6 dots lower; nothing at the fifties.
  for (int n = 100; n <= 2900; n += 100) {
    const Box label = InkBox(page, kLeftEdge + 70, 150 + n - 45, kLeftEdge + 250, 150 + n + 20);
    ASSERT_FALSE(label.empty()) << n;
    EXPECT_NEAR(label.bottom, 150 + n + 6, 2) << n;
    EXPECT_TRUE(InkBox(page, kLeftEdge + 70, 150 + n + 40, kLeftEdge + 250, 150 + n + 60).empty())
        << n;
  }
  // The title letters stand between the half-block sides at 300 and 385 dots.
  const int inside_left = kLeftEdge + 316, inside_right = kLeftEdge + 399;
  const Box d = InkBox(page, inside_left, 150 + 500, inside_right, 150 + 570);
  ASSERT_FALSE(d.empty());
  EXPECT_NEAR(d.bottom, 150 + 556, 2);
  EXPECT_TRUE(InkBox(page, inside_left, 150 + 810, inside_right, 150 + 870).empty());  // no letter
  EXPECT_FALSE(InkBox(page, kLeftEdge + 300, 150 + 530, kLeftEdge + 315, 150 + 540).empty());
  EXPECT_FALSE(InkBox(page, kLeftEdge + 400, 150 + 530, kLeftEdge + 415, 150 + 540).empty());
}

TEST(RenderTest, MireloTicksEveryFiftyDecipoints) {
  const auto pages = Render(MireloStream());
  ASSERT_EQ(pages.size(), 1u);
  const auto ticks = InkRunsDown(pages[0], kLeftEdge + 15, 0, pages[0].height);
  ASSERT_EQ(ticks.size(), 145u);
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_NEAR(ticks[i] - ticks[0], i * 50 * 300.0 / 720, 1) << "tick " << i;
  }
}

TEST(RenderTest, KovinRecipientLineOnePosition) {
  const auto pages = Render(KovinEnvelopeStream("HI", "EAST ROAD"));
  ASSERT_EQ(pages.size(), 1u);
  const Box h = InkBox(pages[0], kLeftEdge + 1190, 600, kLeftEdge + 1228, 700);
  ASSERT_FALSE(h.empty());
  EXPECT_NEAR(h.left, kLeftEdge + 1200, 6);  // the glyph's side bearing
  EXPECT_NEAR(h.bottom, 650, 1);             // the baseline
}

TEST(RenderTest, VeldraTitleLinePosition) {
  const auto pages = Render(VeldraTitleLabelStream("HIJ", "5", "0"));
  ASSERT_EQ(pages.size(), 1u);
  const int x = kLeftEdge + VeldraTitleColumn(3);
  const int y = 150 + kVeldraOneLineRow;
  const Box h = InkBox(pages[0], x - 10, y - 150, x + 60, y + 20);
  ASSERT_FALSE(h.empty());
  EXPECT_NEAR(h.left, x, 8);
  EXPECT_NEAR(h.bottom, y, 1);
  EXPECT_GT(h.bottom - h.top, 80);  // a 30-point capital
}

TEST(RenderTest, RasterRowsArePixelsOfFourDots) {
  const auto pages = Render("\x1b*p100X\x1b*r1A\x1b*b2W\xf0\x0f\x1b*rB");
  ASSERT_EQ(pages.size(), 1u);
  const int y = 188;  // the row covers 187.5 to 191.5
  for (int x = 0; x < 16; ++x) EXPECT_TRUE(pages[0].Inked(kLeftEdge + 100 + x, y)) << x;
  for (int x = 16; x < 48; ++x) EXPECT_FALSE(pages[0].Inked(kLeftEdge + 100 + x, y)) << x;
  for (int x = 48; x < 64; ++x) EXPECT_TRUE(pages[0].Inked(kLeftEdge + 100 + x, y)) << x;
  const Box row = InkBox(pages[0], 0, 0, pages[0].width, pages[0].height);
  EXPECT_NEAR(row.top, 187.5, 1);
  EXPECT_NEAR(row.bottom, 191.5, 1);
}

TEST(RenderTest, GridMarksEveryHundredDotsFromTheCursorOrigin) {
  const auto plain = Render("\f");
  const auto grid = Render("\f", true);
  ASSERT_EQ(grid.size(), 1u);
  EXPECT_EQ(plain[0].At(kLeftEdge + 100, 2000), 255);
  EXPECT_LT(grid[0].At(kLeftEdge + 100, 2000), 255);  // vertical line at *p100X
  EXPECT_LT(grid[0].At(1200, 150 + 300), 255);        // horizontal line at *p300Y
  EXPECT_EQ(grid[0].At(kLeftEdge + 150, 2020), 255);
}

TEST(RenderTest, PcCharactersAreDrawn) {
  const auto pages = Render("\x82\x9b\xe1");  // e acute, cent, sharp s
  ASSERT_EQ(pages.size(), 1u);
  for (int cell = 0; cell < 3; ++cell) {
    EXPECT_FALSE(InkBox(pages[0], kLeftEdge + 30 * cell, 140, kLeftEdge + 30 * cell + 30, 200)
                     .empty())
        << cell;
  }
}

TEST(RenderTest, LowerResolutionScalesThePage) {
  MemoryPages output(100);
  CairoCanvas canvas(output, false);
  PclInterpreter interpreter(canvas, kA4, {});
  interpreter.Run("\x1b*p0X\x1b*p0Y\xdb");
  ASSERT_EQ(output.pages().size(), 1u);
  EXPECT_EQ(output.pages()[0].width, 827);  // 2480 dots at a third
  const Box block = InkBox(output.pages()[0], 0, 0, 827, 1170);
  EXPECT_NEAR(block.left, 71 / 3.0, 1);
  EXPECT_NEAR(block.right - block.left + 1, 10, 1);
}

}  // namespace
}  // namespace talven::preview
