#include "testing/page_probes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "render/cairo_canvas.h"
#include "render/pcl_interpreter.h"
#include "testing/fixture_streams.h"
#include "testing/power_on_page.h"

namespace talven::render::testing {
namespace {

const FontMap kFonts = {
    {5, {true, 10, 30, 3, "DejaVu Serif"}},
    {12, {true, 10, 14, 0, "DejaVu Sans"}},
};

}  // namespace

std::vector<PixelPage> RenderPages(const std::string& stream, bool grid) {
  MemoryPages output;
  CairoCanvas canvas(output, grid);
  PclInterpreter interpreter(canvas, kLetter, kFonts);
  interpreter.Run(stream);
  return output.pages();
}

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

void ExpectBoxframePage(const PixelPage& page) {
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
  EXPECT_TRUE(InkBox(page, kLeftEdge + 31, 226, kLeftEdge + 989, 674).empty());
}

void ExpectMirelaPage(const PixelPage& page) {
  // The line character's stroke lies in the middle of its cell, 12.5 dots above the baseline.
  const auto ticks = InkRunsDown(page, kLeftEdge + 15, 0, page.height);
  ASSERT_EQ(ticks.size(), 291u);
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_NEAR(ticks[i], kTop + 10.0 * i - 12.5, 1) << "tick " << i;
  }
  // Long ticks: a second line character at multiples of 50 only.
  EXPECT_EQ(InkRunsDown(page, kLeftEdge + 45, 0, page.height).size(), 59u);

  // A label at every hundred rows, set 6 dots lower; nothing at the fifties.
  for (int n = 100; n <= 2900; n += 100) {
    const Box label = InkBox(page, kLeftEdge + 70, kTop + n - 45, kLeftEdge + 250, kTop + n + 20);
    ASSERT_FALSE(label.empty()) << n;
    EXPECT_NEAR(label.bottom, kTop + n + 6, 2) << n;
    EXPECT_TRUE(InkBox(page, kLeftEdge + 70, kTop + n + 40, kLeftEdge + 250, kTop + n + 60).empty())
        << n;
  }
  // The title letters stand between the half-block sides at 300 and 385 dots. The letter of
  // a hundred row follows that row's label and line end: its baseline is N + 6 + 50.
  const int inside_left = kLeftEdge + 316, inside_right = kLeftEdge + 399;
  const Box d = InkBox(page, inside_left, kTop + 500, inside_right, kTop + 570);
  ASSERT_FALSE(d.empty());
  EXPECT_NEAR(d.bottom, kTop + 556, 2);
  EXPECT_TRUE(InkBox(page, inside_left, kTop + 810, inside_right, kTop + 870).empty());
  EXPECT_FALSE(InkBox(page, kLeftEdge + 300, kTop + 530, kLeftEdge + 315, kTop + 540).empty());
  EXPECT_FALSE(InkBox(page, kLeftEdge + 400, kTop + 530, kLeftEdge + 415, kTop + 540).empty());
  EXPECT_TRUE(InkBox(page, kLeftEdge + 300, kTop + 1420, kLeftEdge + 415, kTop + 1520).empty());
}

void ExpectMireloPage(const PixelPage& page) {
  const auto ticks = InkRunsDown(page, kLeftEdge + 15, 0, page.height);
  ASSERT_EQ(ticks.size(), 145u);
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_NEAR(ticks[i] - ticks[0], i * 50 * 300.0 / 720, 1) << "tick " << i;
  }
}

void ExpectRecipientLineOne(const PixelPage& page) {
  const Box first = InkBox(page, kLeftEdge + 1190, 600, kLeftEdge + 1228, 700);
  ASSERT_FALSE(first.empty());
  EXPECT_NEAR(first.left, kLeftEdge + 1200, 6);  // the glyph's side bearing
  EXPECT_NEAR(first.bottom, 650, 1);             // the baseline
}

void ExpectLabelTitle(const PixelPage& page, int characters) {
  const int x = kLeftEdge + VeldraTitleColumn(characters);
  const int y = kTop + kVeldraOneLineRow;
  const Box first = InkBox(page, x - 10, y - 150, x + 60, y + 20);
  ASSERT_FALSE(first.empty());
  EXPECT_NEAR(first.left, x, 8);
  EXPECT_NEAR(first.bottom, y, 1);
  EXPECT_GT(first.bottom - first.top, 80);  // a 30-point capital
}

}  // namespace talven::render::testing
