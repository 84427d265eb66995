// Pixel probes of rendered pages at 300 dpi, where one pixel is one printer dot.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "render/cairo_canvas.h"
#include "render/page_output.h"
#include "render/pcl_interpreter.h"
#include "render/render_to_memory.h"
#include "testing/fixture_streams.h"
#include "testing/page_probes.h"
#include "testing/power_on_page.h"

namespace talven::render {
namespace {

using namespace testing;
using namespace std::string_literals;

using testing::kLeftEdge;

// EXPECT_EQ records a wrong page count without ending the test, so an empty result must yield a
// default page; pages[0] would read past the end.
PixelPage OnlyPage(const std::string& stream, bool grid = false) {
  auto pages = RenderPages(stream, grid);
  EXPECT_EQ(pages.size(), 1u);
  return pages.empty() ? PixelPage{} : pages[0];
}

TEST(RenderTest, BoxframeFrameSizeAndPlace) { ExpectBoxframePage(OnlyPage(BoxframeStream())); }

TEST(RenderTest, MirelaTicksLabelsAndTitleLetters) {
  ExpectMirelaPage(OnlyPage(MirelaStream("12", "")));
}

TEST(RenderTest, MireloTicksEveryFiftyDecipoints) { ExpectMireloPage(OnlyPage(MireloStream())); }

TEST(RenderTest, KovinRecipientLineOnePosition) {
  ExpectRecipientLineOne(OnlyPage(KovinEnvelopeStream("HI", "EAST ROAD")));
}

TEST(RenderTest, VeldraTitleLinePosition) {
  ExpectLabelTitle(OnlyPage(VeldraTitleLabelStream("HIJ", "5", "0")), 3);
}

// No resolution is sent, so each raster bit covers four dots. 0xF0 inks bits 0 to 3, dots 0 to 15,
// and 0x0F inks bits 12 to 15, dots 48 to 63.
TEST(RenderTest, RasterRowsArePixelsOfFourDots) {
  const PixelPage page = OnlyPage("\x1b*p100X\x1b*r1A\x1b*b2W\xf0\x0f\x1b*rB");
  const int y = 189;  // the row covers 187.5 to 191.5
  for (int x = 0; x < 16; ++x) EXPECT_TRUE(page.Inked(kLeftEdge + 100 + x, y)) << x;
  for (int x = 16; x < 48; ++x) EXPECT_FALSE(page.Inked(kLeftEdge + 100 + x, y)) << x;
  for (int x = 48; x < 64; ++x) EXPECT_TRUE(page.Inked(kLeftEdge + 100 + x, y)) << x;
  const Box row = InkBox(page, 0, 0, page.width, page.height);
  EXPECT_NEAR(row.top, 187.5, 1);
  EXPECT_NEAR(row.bottom, 191.5, 1);
}

TEST(RenderTest, GridMarksEveryHundredDotsFromTheCursorOrigin) {
  const PixelPage plain = OnlyPage("\f");
  const PixelPage grid = OnlyPage("\f", true);
  // Row 2000 lies 1850 dots below the cursor origin at row 150, midway between two horizontal
  // lines, so only the vertical line can darken it.
  EXPECT_EQ(plain.At(kLeftEdge + 100, 2000), 255);
  EXPECT_LT(grid.At(kLeftEdge + 100, 2000), 255);  // vertical line at *p100X
  EXPECT_LT(grid.At(1200, 150 + 300), 255);        // horizontal line at *p300Y
  EXPECT_EQ(grid.At(kLeftEdge + 150, 2020), 255);
}

TEST(RenderTest, PcCharactersAreDrawn) {
  const PixelPage page = OnlyPage("\x82\x9b\xe1");  // e acute, cent, sharp s
  for (int cell = 0; cell < 3; ++cell) {
    // Each cell is 30 dots wide. Some ink in each is enough: the glyph's shape is not checked.
    EXPECT_FALSE(InkBox(page, kLeftEdge + 30 * cell, 140, kLeftEdge + 30 * cell + 30, 200).empty())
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
  // A4's left edge is 71 dots, 23.7 pixels here, and the block fills one 30-dot cell, so 10
  // pixels. The box's right column is itself inked, hence the added 1.
  EXPECT_NEAR(block.left, 71 / 3.0, 1);
  EXPECT_NEAR(block.right - block.left + 1, 10, 1);
}

TEST(RenderTest, AreaFillsInkGreyAndWhite) {
  // Given a black rectangle with a white one inside it, a 30 % shading and a cross-hatch.
  const PixelPage page = OnlyPage(
      "\x1b*p0x0Y\x1b*c200a100b0P\x1b*p50x25Y\x1b*c100a50b1P"
      "\x1b*p300x0Y\x1b*c100a100b25g2P\x1b*p500x0Y\x1b*c3g3P");
  // The probes add the left edge and the top origin, 150, to the stream's coordinates. The white
  // fill covers columns 50 to 149 and rows 25 to 74 of the black one, so (10, 10) stays black.
  EXPECT_EQ(page.At(kLeftEdge + 10, 150 + 10), 0);          // black
  EXPECT_EQ(page.At(kLeftEdge + 100, 150 + 50), 255);       // white over the black
  // The stream's 25 lands on a 30 % shade, and 70 % of 255 is about 178.
  EXPECT_NEAR(page.At(kLeftEdge + 350, 150 + 50), 178, 3);  // 30 % grey
  // This fill sends no size: it reuses the 100 by 100 of the one before, so column 550 is its
  // middle.
  EXPECT_NEAR(page.At(kLeftEdge + 550, 150 + 50), 178, 3);  // the pattern, as grey
  EXPECT_EQ(page.At(kLeftEdge + 250, 150 + 50), 255);       // between the fills
  EXPECT_EQ(page.At(kLeftEdge + 10, 150 + 101), 255);       // below the first
}

TEST(RenderTest, NothingIsDrawnOutsideThePrintableArea) {
  // Given a block at the paper's top edge and one in the bottom half inch, only the printable
  // part of each shows; the grid marks the area's edge.
  const std::string stream = "\x1b&l0L\x1b*p0x0Y\x1b*c100a100b0P\x1b*p0x3200Y\x1b*c100a50b0P";
  const PixelPage page = OnlyPage(stream);
  EXPECT_EQ(InkBox(page, 0, 0, page.width, 100).top, 20);
  // The second block starts 3200 dots below the origin, past row 3150 where the last 150 dots of
  // an 11-inch page begin, so none of it may show.
  EXPECT_TRUE(InkBox(page, 0, 3150, page.width, page.height).empty());
  EXPECT_EQ(page.At(1000, 20), 255);
  EXPECT_LT(OnlyPage(stream, true).At(1000, 20), 255);
}

TEST(RenderTest, ColourRasterIsColouredAndBlackStaysGrey) {
  MemoryPages output;
  CairoCanvas canvas(output, false);
  PclInterpreter interpreter(canvas, kLetter, {});
  // The s suffix keeps the zero bytes; a plain literal would end at the first one. Page one sends
  // a row of three planes, two with V and the last with W, and page two goes back to a single
  // plane.
  interpreter.Run(
      "\x1b*r-3U\x1b*t300R\x1b*r1A\x1b*b1V\xf0\x1b*b1V\x00\x1b*b1W\x00\f"
      "\x1b*r1U\x1b*r1A\x1b*b1W\xff\f"s);
  ASSERT_EQ(output.pages().size(), 2u);
  // At 300 dpi a bit is one dot, so 0xF0 in the first plane colours dots 0 to 3. Cyan removes red
  // alone, and dot 5 stays white.
  EXPECT_EQ(output.pages()[0].Colour(kLeftEdge + 1, 188), 0x00FFFFu);  // cyan
  EXPECT_EQ(output.pages()[0].Colour(kLeftEdge + 5, 188), 0xFFFFFFu);
  // Colour must not carry over from the page before: a page of black ink alone has no rgb data.
  EXPECT_TRUE(output.pages()[1].rgb.empty());
  EXPECT_TRUE(output.pages()[1].Inked(kLeftEdge + 7, 188));
}

TEST(RenderTest, PagesOneByOneAreThePagesKept) {
  // A colour page between two ink pages, each handed over as it ends; a sink that refuses a
  // page ends the drawing with an error and sees no further page.
  const std::string stream = MirelaStream("12", "") +
                             "\x1b*r-3U\x1b*t300R\x1b*r1A\x1b*b1V\xf0\x1b*b1V\x00\x1b*b1W\x00\f"s +
                             MirelaStream("12", "");
  const FontMap fonts = {{12, {true, 10, 14, 0, "DejaVu Sans"}}};
  RenderSummary kept_summary;
  const std::vector<PixelPage> kept = RenderGrey(stream, kLetter, fonts, 100, &kept_summary);
  ASSERT_EQ(kept.size(), 3u);
  // 99 exceeds the three pages, so none is refused; 1 accepts the first page and refuses the
  // second, the colour one.
  for (const size_t refuse_at : {size_t{99}, size_t{1}}) {
    std::vector<PixelPage> handed;
    RenderSummary summary;
    std::string error;
    const bool drawn = RenderGreyPages(
        stream, kLetter, fonts, 100, &summary,
        [&](const PixelPage& page) {
          // The page is stored before the answer, so a refused one counts too: with refuse_at 1
          // the second call makes the size 2, 2 <= 1 is false, and two pages are compared below.
          handed.push_back(page);
          return handed.size() <= refuse_at;
        },
        &error);
    EXPECT_EQ(drawn, refuse_at > kept.size());
    EXPECT_EQ(error.empty(), drawn);
    ASSERT_EQ(handed.size(), std::min(refuse_at + 1, kept.size()));
    for (size_t i = 0; i < handed.size(); ++i) {
      EXPECT_EQ(handed[i].width, kept[i].width);
      EXPECT_TRUE(handed[i].grey == kept[i].grey) << "page " << i + 1;
      EXPECT_TRUE(handed[i].rgb == kept[i].rgb) << "page " << i + 1;
    }
    // A refusal stops only the handing over; the interpreter still runs to the end of the stream,
    // so the summary names all three pages.
    EXPECT_EQ(summary.pages.size(), kept_summary.pages.size());
  }
}

TEST(RenderTest, ArbitraryStreamsRenderWithoutFault) {
  // Given streams built at random from the pieces the suite sends: every page is drawn.
  static const char* const kPieces[] = {"\x1b",
                                        "(",
                                        ")",
                                        "&a",
                                        "&l",
                                        "*p",
                                        "*b",
                                        "*r",
                                        "(s",
                                        "W",
                                        "X",
                                        "Y",
                                        "H",
                                        "V",
                                        "@",
                                        "-",
                                        "9999",
                                        "16.67",
                                        "\r\n",
                                        "\f",
                                        "\x0e",
                                        "\x0f",
                                        "\xdc\xdd\xde\xdf\xc4",
                                        "5",
                                        "12",
                                        "0",
                                        "3",
                                        "A",
                                        "*c",
                                        "P",
                                        "G",
                                        "*b3M",
                                        "*b9M",
                                        "*r-4U",
                                        "V",
                                        "v"};
  // The seed is fixed, so a run number printed on failure leads back to the same stream.
  std::mt19937 random(20261222);
  for (int run = 0; run < 200; ++run) {
    std::string stream;
    // No piece is longer than 5 bytes, so a stream holds at most 600, and a 9999 that falls before
    // W can ask for more data than is left.
    for (int i = 0; i < 120; ++i) stream += kPieces[random() % std::size(kPieces)];
    MemoryPages output(25);
    CairoCanvas canvas(output, run % 2 == 0);
    PclInterpreter interpreter(
        canvas, run % 3 ? kLetter : kA4,
        {{5, {true, 10, 30, 3, "DejaVu Serif"}}, {12, {false, 16.67, 8, 0, ""}}});
    interpreter.Run(stream);
    // The output counts the pages it received and the interpreter those it summed up; a difference
    // means a page was lost or doubled.
    EXPECT_EQ(output.pages().size(), interpreter.pages().size()) << run;
  }
}

}  // namespace
}  // namespace talven::render
