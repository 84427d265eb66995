// Raster rows as drivers send them (compression, planes, skips, height) and area fills, seen
// through the drawing calls they make.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "render/pcl_interpreter.h"
#include "testing/power_on_page.h"
#include "testing/recording_canvas.h"

namespace talven::render {
namespace {

using testing::RecordingCanvas;
using namespace std::string_literals;

using testing::kFirstBaseline;
using testing::kLeftEdge;
using testing::kTop;

struct Drawn {
  explicit Drawn(const std::string& stream) : interpreter(canvas, kLetter, {}) {
    interpreter.Run(stream);
  }
  const std::vector<RasterRow>& rows() const {
    static const std::vector<RasterRow> kNone;
    return canvas.pages.empty() ? kNone : canvas.pages[0].rasters;
  }
  std::vector<std::string> Bits() const {
    std::vector<std::string> bits;
    for (const RasterRow& row : rows()) bits.push_back(row.bits);
    return bits;
  }
  RecordingCanvas canvas;
  PclInterpreter interpreter;
};

struct RowsCase {
  const char* name;
  std::string stream;
  std::vector<std::string> bits;  ///< the rows drawn, in order
};

// What gtest shows of a case (its name), instead of the case's raw bytes.
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class RasterRowsTest : public ::testing::TestWithParam<RowsCase> {};

TEST_P(RasterRowsTest, RowsAreDecoded) {
  EXPECT_EQ(Drawn(GetParam().stream).Bits(), GetParam().bits);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RasterRowsTest,
    ::testing::Values(
        RowsCase{"unencoded", "\x1b*r1A\x1b*b0M\x1b*b2W\xf0\x0f"s, {"\xf0\x0f"}},
        RowsCase{"run_length", "\x1b*r1A\x1b*b1M\x1b*b2W\x02\xf0"s, {"\xf0\xf0\xf0"}},
        RowsCase{"packbits", "\x1b*r1A\x1b*b2M\x1b*b4W\xfe\x0f\x00\x81"s, {"\x0f\x0f\x0f\x81"}},
        // Delta row: the row before is the seed; an empty row repeats it; a row skip and a new
        // start of graphics clear it.
        RowsCase{"delta_row_seed",
                 "\x1b*r1A\x1b*b2W\xff\x00\x1b*b3M\x1b*b2W\x01\x0f\x1b*b0W"
                 "\x1b*b1Y\x1b*b2W\x01\x80\x1b*rB\x1b*r1A\x1b*b2W\x00\x01"s,
                 {"\xff\x00"s, "\xff\x0f", "\xff\x0f", "\x00\x80"s, "\x01"}},
        RowsCase{"replacement_delta_row",
                 "\x1b*r1A\x1b*b9M\x1b*b2W\x81\x55\x1b*b2W\x08\x0f"s,
                 {"\x55\x55\x55", "\x55\x0f\x55"}},
        // The width cuts a row; the height drops the rows beyond it.
        RowsCase{"width_and_height",
                 "\x1b*r12S\x1b*r2T\x1b*r1A\x1b*b2W\xff\xff\x1b*b1W\x01\x1b*b1W\x02"s,
                 {"\xff\xff", "\x01"}},
        // Combined forms as drivers send them, parameters in lower case before the last.
        RowsCase{"combined_forms", "\x1b*r1A\x1b*b2m2w\x01\xaa\x1b*b0m1W\x55"s, {"\xaa", "\x55"}},
        // Colour planes that hold only black stay a black row.
        RowsCase{"composite_black_is_black",
                 "\x1b*r-3U\x1b*r1A\x1b*b1V\xc0\x1b*b1V\xc0\x1b*b1W\xc0"s,
                 {"\xc0"}},
        // A row of an unknown method is skipped, the next ones drawn.
        RowsCase{"unknown_method_skipped",
                 "\x1b*r1A\x1b*b5M\x1b*b1W\xff\x1b*b0M\x1b*b1W\x0f"s,
                 {"\x0f"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RasterTest, EachPlaneKeepsItsOwnSeed) {
  // Given KCMY planes in delta-row compression, the second row changes only the cyan plane:
  // black stays from the first row's seed.
  const Drawn run(
      "\x1b*r-4U\x1b*r1A\x1b*b3M"
      "\x1b*b2V\x00\x80\x1b*b0V\x1b*b0V\x1b*b0W"     // black at pixel 0
      "\x1b*b0V\x1b*b2V\x00\x40\x1b*b0V\x1b*b0W"s);  // black stays; cyan at pixel 1
  ASSERT_EQ(run.rows().size(), 2u);
  EXPECT_EQ(run.rows()[0].bits, "\x80");
  EXPECT_TRUE(run.rows()[0].colours.empty());
  const std::vector<uint8_t> expected = {0, 3, 7, 7, 7, 7, 7, 7};  // black, cyan, then white
  EXPECT_EQ(run.rows()[1].colours, expected);
  EXPECT_EQ(run.rows()[1].y, kFirstBaseline + 4);
  EXPECT_EQ(run.interpreter.pages().at(0).palette, "KCMY");
}

TEST(RasterTest, RowOfNoPlanesRepeatsAllUnderSeedMethods) {
  // Given a cyan row in replacement delta row, a lone ESC *b0W repeats every plane; after
  // unencoded planes the unsent ones are blank.
  const Drawn run(
      "\x1b*r-4U\x1b*r1A\x1b*b9M\x1b*b0V\x1b*b2V\x00\x80\x1b*b0V\x1b*b0W\x1b*b0W"
      "\x1b*b0M\x1b*b1V\x80\x1b*b0W"s);
  ASSERT_EQ(run.rows().size(), 3u);
  EXPECT_EQ(run.rows()[0].colours.at(0), 3);
  EXPECT_EQ(run.rows()[1].colours.at(0), 3);
  EXPECT_EQ(run.rows()[2].bits, "\x80");  // black only: the cyan plane was not sent
}

TEST(RasterTest, PaletteColoursOfEachPlaneModel) {
  struct Case {
    std::string planes;
    std::string data;  // one plane-transfer per byte, the last by W
    uint8_t colour;    // of pixel 0
  };
  const std::vector<Case> cases = {
      {"-3", "\x80\x00\x00"s, 3},      // cyan: no red
      {"-3", "\x00\x80\x80"s, 4},      // magenta and yellow: red
      {"-4", "\x00\x00\x80\x00"s, 5},  // magenta: red and blue
      {"3", "\x80\x80\x00"s, 6},       // red and green light: yellow
  };
  for (const Case& c : cases) {
    std::string stream = "\x1b*r" + c.planes + "U\x1b*r1A";
    for (size_t i = 0; i < c.data.size(); ++i) {
      stream += (i + 1 < c.data.size() ? "\x1b*b1V"s : "\x1b*b1W"s) + c.data[i];
    }
    const Drawn run(stream);
    ASSERT_EQ(run.rows().size(), 1u) << c.planes;
    ASSERT_FALSE(run.rows()[0].colours.empty()) << c.planes;
    EXPECT_EQ(run.rows()[0].colours[0], c.colour) << c.planes;
  }
}

TEST(RasterTest, ResolutionStartAndSkips) {
  // 600 dpi rows are half a dot; a start at the left edge ignores the cursor; row skips move
  // down in rows of the resolution.
  const Drawn run("\x1b*p100X\x1b*t600R\x1b*r0A\x1b*b1W\x80\x1b*b4Y\x1b*b1W\x80"s);
  ASSERT_EQ(run.rows().size(), 2u);
  EXPECT_EQ(run.rows()[0], (RasterRow{kLeftEdge, kFirstBaseline, 0.5, 8, "\x80", {}}));
  EXPECT_EQ(run.rows()[1].y, kFirstBaseline + 0.5 + 2);
}

TEST(RasterTest, UnknownMethodIsNamedOnce) {
  const Drawn run("\x1b*r1A\x1b*b7M\x1b*b1W\xff\x1b*b1W\xff"s);
  EXPECT_TRUE(run.rows().empty());
  EXPECT_EQ(run.interpreter.Notes(),
            std::vector<std::string>{"compression method 7 is unknown: 2 raster rows skipped"});
}

struct FillCase {
  const char* name;
  std::string stream;
  FillMark expected;
};

// What gtest shows of a case (its name), instead of the case's raw bytes.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTest, RectangleIsDrawn) {
  const Drawn run(GetParam().stream);
  ASSERT_EQ(run.canvas.pages.size(), 1u);
  ASSERT_EQ(run.canvas.pages[0].fills.size(), 1u);
  EXPECT_EQ(run.canvas.pages[0].fills[0], GetParam().expected);
}

// The rectangle hangs from the cursor; its size is in dots (A, B) or decipoints (H, V).
INSTANTIATE_TEST_SUITE_P(
    Fills, FillTest,
    ::testing::Values(
        FillCase{"solid_black",
                 "\x1b*p100x200Y\x1b*c50a20b0P",
                 {kLeftEdge + 100, kTop + 200, 50, 20, 1, false}},
        FillCase{
            "decipoints", "\x1b*p0x0Y\x1b*c240h72V\x1b*c0P", {kLeftEdge, kTop, 100, 30, 1, false}},
        FillCase{"shaded_25_percent_is_30",
                 "\x1b*p0x0Y\x1b*c10a10b25g2P",
                 {kLeftEdge, kTop, 10, 10, 0.30, false}},
        FillCase{"shaded_100_percent",
                 "\x1b*p0x0Y\x1b*c10a10b100g2P",
                 {kLeftEdge, kTop, 10, 10, 1, false}},
        FillCase{"cross_hatch_grey",
                 "\x1b*p0x0Y\x1b*c10a10b3g3P",
                 {kLeftEdge, kTop, 10, 10, 0.3, false}},
        FillCase{"white_over_ink", "A\x1b*p0x0Y\x1b*c10a10b1P", {kLeftEdge, kTop, 10, 10, 1, true}},
        FillCase{"clipped_to_the_page",
                 "\x1b*p2350x0Y\x1b*c100a10b0P",
                 {kLeftEdge + 2350, kTop, 50, 10, 1, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FillTest, PatternsAreNamedAndTheCursorStays) {
  const Drawn run("\x1b*p10x10Y\x1b*c5a5b2g3P\x1b*c4P\x1b*c0PX"s);
  EXPECT_EQ(run.interpreter.pages().at(0).fills, 3);
  EXPECT_EQ(run.interpreter.Notes(),
            (std::vector<std::string>{"cross-hatch pattern 2 drawn as grey",
                                      "user-defined pattern 2 drawn as grey"}));
  ASSERT_EQ(run.canvas.pages[0].glyphs.size(), 1u);
  EXPECT_EQ(run.canvas.pages[0].glyphs[0].x, kLeftEdge + 10);  // the X after the fills
}

TEST(PrintableAreaTest, EnvelopeFirstLineAboveThePrintableArea) {
  // Given perforation skip off (top margin 0) and the cursor at 0 decipoints, the return
  // address's first line stands above the paper's top: the printer cannot print it.
  const Drawn run("\x1b&l0L\x1b&a0VTALVEN\r\n\x1b*p0x300YOK\f"s);
  const PageSummary& page = run.interpreter.pages().at(0);
  EXPECT_EQ(OutsideLines(page),
            std::vector<std::string>{"6 characters above the printable area, not printed"});
  EXPECT_EQ(page.characters, 8);
}

TEST(PrintableAreaTest, EachEdgeIsNamed) {
  const Drawn run(
      "\x1b&l0L\x1b*p0x10YA"  // cut at the top (the paper's 20)
      "\x1b*p0x3200YCD"       // below (the paper's 3150)
      "\x1b*r0A\x1b*b1W\xff\f"s);
  EXPECT_EQ(OutsideLines(run.interpreter.pages().at(0)),
            (std::vector<std::string>{
                "1 characters cut at the top edge of the printable area, partly printed",
                "2 characters below the printable area, not printed",
                "1 raster rows below the printable area, not printed"}));
}

TEST(PageLimitTest, StopsBeforeTheNextPage) {
  Drawn run("");
  run.interpreter.SetPageLimit(2);
  run.interpreter.Run("A\fB\fC\fD");
  EXPECT_EQ(run.interpreter.pages().size(), 2u);
  EXPECT_EQ(run.canvas.pages.size(), 2u);
  EXPECT_TRUE(run.interpreter.stopped_at_page_limit());
}

}  // namespace
}  // namespace talven::render
