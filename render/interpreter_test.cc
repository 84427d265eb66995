#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "render/pcl_interpreter.h"
#include "render/pcl_parser.h"
#include "testing/power_on_page.h"
#include "testing/recording_canvas.h"

namespace talven::render {
namespace {

using testing::RecordingCanvas;
using namespace std::string_literals;

using testing::kFirstBaseline;
using testing::kLeftEdge;
using testing::kTop;

const FontMap kFonts = {
    {5, {true, 10, 30, 3, "DejaVu Serif"}},
    {12, {false, 12, 10, 0, ""}},
};

struct Preview {
  explicit Preview(const std::string& stream, bool finish = true)
      : interpreter(canvas, kLetter, kFonts) {
    if (finish) {
      interpreter.Run(stream);
    } else {
      ParsePcl(stream, [this](PclEvent&& e) { interpreter.Execute(e); });
    }
  }
  const PageState& state() const { return interpreter.state(); }
  RecordingCanvas canvas;
  PclInterpreter interpreter;
};

struct StateCase {
  const char* name;
  std::string stream;
  std::function<double(const PageState&)> field;
  double expected;
};

// What gtest shows of a case (its name), instead of the case's raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

double X(const PageState& s) { return s.x; }
double Y(const PageState& s) { return s.y; }
double Hmi(const PageState& s) { return s.hmi; }
double Vmi(const PageState& s) { return s.vmi; }
double TopMargin(const PageState& s) { return s.top_margin; }
double LeftMargin(const PageState& s) { return s.left_margin; }
double RightMargin(const PageState& s) { return s.right_margin; }
double PageLength(const PageState& s) { return s.page_length; }
double PerforationSkip(const PageState& s) { return s.perforation_skip; }
double PrimaryPitch(const PageState& s) { return s.primary.Face().pitch; }
double PrimaryPoints(const PageState& s) { return s.primary.Face().points; }
double PrimaryWeight(const PageState& s) { return s.primary.Face().weight; }
double PrimarySoftId(const PageState& s) { return s.primary.soft_font_id.value_or(-1); }
double SecondarySoftId(const PageState& s) { return s.secondary.soft_font_id.value_or(-1); }
double SecondaryPitch(const PageState& s) { return s.secondary.Face().pitch; }
double SecondaryActive(const PageState& s) { return s.secondary_active; }
double RasterWidth(const PageState& s) { return s.raster.width.value_or(-1); }
double RasterActive(const PageState& s) { return s.raster.active; }
double RasterLeft(const PageState& s) { return s.raster.left; }
double RasterXOffset(const PageState& s) { return s.raster.x_offset; }
double FontIdForManagement(const PageState& s) { return s.font_id_for_management; }
double CharacterCode(const PageState& s) { return s.character_code; }

class CommandStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(CommandStateTest, Field) {
  Preview run(GetParam().stream, false);
  EXPECT_DOUBLE_EQ(GetParam().field(run.state()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandStateTest,
    ::testing::Values(
        StateCase{"power_on_x", "", X, 0}, StateCase{"power_on_y", "", Y, kFirstBaseline},
        // &a#C: columns of the HMI from the logical page's left edge.
        StateCase{"columns", "\x1b&a10C", X, 300},
        StateCase{"columns_relative", "\x1b*p100X\x1b&a+2C", X, 160},
        // &a#H: decipoints, two decimals kept.
        StateCase{"decipoints_x", "\x1b&a720H", X, 300},
        StateCase{"decipoints_x_two_decimals", "\x1b&a7.209H", X, 7.2 * 300 / 720},
        StateCase{"decipoints_x_relative_left", "\x1b*p300X\x1b&a-72H", X, 270},
        // &a#L, &a#M: margins at column edges; impossible values are ignored.
        StateCase{"left_margin", "\x1b&a5L", LeftMargin, 150},
        StateCase{"left_margin_pushes_cursor", "\x1b&a5L", X, 150},
        StateCase{"left_margin_carriage_return", "\x1b&a5L\x1b*p0X\r", X, 150},
        StateCase{"left_margin_past_right_ignored", "\x1b&a80L", LeftMargin, 0},
        StateCase{"left_margin_negative_ignored", "\x1b&a-5L", LeftMargin, 0},
        StateCase{"right_margin", "\x1b&a39M", RightMargin, 1200},
        StateCase{"right_margin_beyond_page_ignored", "\x1b(s20H\x1b&a200M", RightMargin, 2400},
        StateCase{"clear_margins",
                  "\x1b&a5L\x1b&a39M\x1b"
                  "9",
                  RightMargin, 2400},
        // &a#R: rows; the first row's baseline is 0.75 VMI below the top margin.
        StateCase{"rows", "\x1b&a2R", Y, kFirstBaseline + 100},
        StateCase{"rows_relative", "\x1b&a+1R", Y, kFirstBaseline + 50},
        // &a#V: decipoints from the top margin.
        StateCase{"decipoints_y", "\x1b&a90V", Y, kTop + 37.5},
        StateCase{"decipoints_y_number_text", "\x1b&a 150V", Y, kTop + 62.5},
        StateCase{"decipoints_y_relative", "\x1b&a+720V", Y, kFirstBaseline + 300},
        // &k#H: HMI in 1/120 inch.
        StateCase{"hmi", "\x1b&k6H", Hmi, 15},
        StateCase{"hmi_moves_columns", "\x1b&k6H\x1b&a10C", X, 150},
        // &l#C: VMI in 1/48 inch.
        StateCase{"vmi", "\x1b&l8C", Vmi, 50},
        StateCase{"vmi_line_feed", "\x1b&l4C\n", Y, kFirstBaseline + 25},
        // &l#D: lines per inch from the valid list; 0 counts as 12.
        StateCase{"lines_per_inch", "\x1b&l8D", Vmi, 37.5},
        StateCase{"lines_per_inch_3", "\x1b&l3D", Vmi, 100},
        StateCase{"lines_per_inch_10_ignored", "\x1b&l10D", Vmi, 50},
        StateCase{"lines_per_inch_0", "\x1b&l0D", Vmi, 25},
        // &l#E: top margin in lines; the cursor moves down to the first baseline only.
        StateCase{"top_margin", "\x1b&l5E", TopMargin, 250},
        StateCase{"top_margin_moves_cursor_down", "\x1b&l5E", Y, 250 + 37.5},
        StateCase{"top_margin_up_keeps_cursor", "\x1b&l0E", Y, kFirstBaseline},
        StateCase{"top_margin_zero", "\x1b&l0E", TopMargin, 0},
        StateCase{"top_margin_past_page_ignored", "\x1b&l70E", TopMargin, kTop},
        StateCase{"top_margin_vmi_zero_ignored", "\x1b&l0C\x1b&l2E", TopMargin, kTop},
        // &l#L: a DeskJet's top margin follows the perforation skip.
        StateCase{"skip_off", "\x1b&l0L", PerforationSkip, 0},
        StateCase{"skip_off_top_margin", "\x1b&l0L", TopMargin, 0},
        StateCase{"skip_on_top_margin", "\x1b&l0L\x1b&l1L", TopMargin, kTop},
        // &l#P: page length in lines; homes the cursor.
        StateCase{"page_length", "\x1b&l33P", PageLength, 1650},
        StateCase{"page_length_homes", "\x1b*p500X\x1b&l33P", X, 0},
        StateCase{"page_length_zero", "\x1b&l33P\x1b&l0P", PageLength, 3300},
        StateCase{"page_length_too_long_ignored", "\x1b&l99P", PageLength, 3300},
        // &p#X: the data bytes are printed as characters.
        StateCase{"transparent_advances", "\x1b&p3X\x1b\r\n", X, 90},
        StateCase{"transparent_keeps_line", "\x1b&p3X\x1b\r\n", Y, kFirstBaseline},
        // (#@ and )#@: 3 is the default font; 0 keeps it.
        StateCase{"font_default", "\x1b(s20H\x1b(3@", PrimaryPitch, 10},
        StateCase{"font_default_hmi", "\x1b(s20H\x1b(3@", Hmi, 30},
        StateCase{"font_default_zero_keeps", "\x1b(s20H\x1b(0@", PrimaryPitch, 20},
        StateCase{"font_default_secondary", "\x1b)s20H\x1b)3@", SecondaryPitch, 10},
        // (#X and )#X: a known soft font is selected, an unknown one keeps the font.
        StateCase{"soft_font", "\x1b(12X", PrimarySoftId, 12},
        StateCase{"soft_font_hmi", "\x1b(12X", Hmi, 25},
        StateCase{"soft_font_number_text", "\x1b( 12X", PrimarySoftId, 12},
        StateCase{"soft_font_unknown_keeps", "\x1b(12X\x1b(7X", PrimarySoftId, 12},
        StateCase{"secondary_soft_font", "\x1b)12X", SecondarySoftId, 12},
        StateCase{"secondary_font_leaves_hmi", "\x1b)12X", Hmi, 30},
        // (s#H, (s#V, (s#B: built-in font by its characteristics.
        StateCase{"pitch", "\x1b(s20H", PrimaryPitch, 20},
        StateCase{"pitch_hmi", "\x1b(s16.67H", Hmi, 300 / 16.67},
        StateCase{"pitch_leaves_soft_font", "\x1b(12X\x1b(s10H", PrimarySoftId, -1},
        StateCase{"pitch_zero_ignored", "\x1b(sH", PrimaryPitch, 10},
        StateCase{"height", "\x1b(s6V", PrimaryPoints, 6},
        StateCase{"weight", "\x1b(s3B", PrimaryWeight, 3},
        StateCase{"weight_out_of_range_ignored", "\x1b(s9B", PrimaryWeight, 0},
        // A weight after a soft font keeps the soft font and draws it in that weight.
        StateCase{"weight_keeps_soft_font", "\x1b(12X\x1b(s3B", PrimarySoftId, 12},
        StateCase{"weight_of_soft_font", "\x1b(12X\x1b(s3B", PrimaryWeight, 3},
        // SI and SO.
        StateCase{"shift_out", "\x1b)s20H\x0e", SecondaryActive, 1},
        StateCase{"shift_out_hmi", "\x1b)s20H\x0e", Hmi, 15},
        StateCase{"shift_in", "\x1b)s20H\x0e\x0f", Hmi, 30},
        // (s#W and )s#W: font data is taken and not printed.
        StateCase{"download_character_data", "\x1b(s3WABC", X, 0},
        StateCase{"font_header_data", "\x1b)s3WABC", X, 0},
        // *b#W, *b#X, *b#Y, *r#S, *r#A, *rB: raster graphics at 75 dpi, 4 dots a row.
        StateCase{"raster_row_moves_down", "\x1b*r1A\x1b*b1W\xff", Y, kFirstBaseline + 4},
        StateCase{"raster_y_offset", "\x1b*b3Y", Y, kFirstBaseline + 12},
        StateCase{"raster_x_offset", "\x1b*b16X", RasterXOffset, 16},
        StateCase{"raster_x_offset_used_once", "\x1b*b16X\x1b*b1W\xff", RasterXOffset, 0},
        StateCase{"raster_width", "\x1b*r640S", RasterWidth, 640},
        StateCase{"raster_start_at_cursor", "\x1b*p100X\x1b*r1A", RasterLeft, 100},
        StateCase{"raster_start_at_edge", "\x1b*p100X\x1b*r0A", RasterLeft, 0},
        StateCase{"raster_end", "\x1b*r1A\x1b*rB", RasterActive, 0},
        // *c#D, *c#E: font management IDs.
        StateCase{"font_id_for_management", "\x1b*c7D", FontIdForManagement, 7},
        StateCase{"character_code", "\x1b*c65E", CharacterCode, 65},
        // *p#X, *p#Y: dots; X from the logical page's edge, Y from the top margin.
        StateCase{"dots_x", "\x1b*p300X", X, 300},
        StateCase{"dots_x_fraction_truncated", "\x1b*p 296.5X", X, 296},
        StateCase{"dots_x_relative", "\x1b*p300X\x1b*p-17X", X, 283},
        StateCase{"dots_x_clamped", "\x1b*p9999X", X, 2400},
        StateCase{"dots_x_clamped_left", "\x1b*p-5X", X, 0},
        StateCase{"dots_y", "\x1b*p 130Y", Y, kTop + 130},
        StateCase{"dots_y_relative", "\x1b*p+10Y", Y, kFirstBaseline + 10},
        StateCase{"dots_y_into_top_margin", "\x1b*p-100Y", Y, kFirstBaseline - 100},
        // Control bytes.
        StateCase{"carriage_return", "AB\r", X, 0},
        StateCase{"line_feed_keeps_column", "AB\n", X, 60},
        StateCase{"line_feed", "\n", Y, kFirstBaseline + 50}, StateCase{"tab", "A\t", X, 240},
        StateCase{"tab_from_left_of_margin", "\x1b&a5L\x1b*p0X\t", X, 150},
        StateCase{"tab_stops_at_right_margin", "\x1b&a9M\x1b*p250X\t", X, 300},
        StateCase{"backspace", "AB\b", X, 30},
        StateCase{"form_feed_first_baseline", "\x1b*p900Y\f", Y, kFirstBaseline},
        StateCase{"escape_line_end_split", "\x1b\r\n(s10H", X, 150},
        StateCase{"reset",
                  "\x1b(s20H\x1b&l3D\x1b"
                  "E",
                  Vmi, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InterpreterTest, TextSitsOnTheBaselineFromTheLogicalPageEdge) {
  Preview run("AB");
  ASSERT_EQ(run.canvas.pages.size(), 1u);
  const auto& glyphs = run.canvas.pages[0].glyphs;
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0], (GlyphMark{'A', kLeftEdge, kFirstBaseline, 30, kDefaultFont}));
  EXPECT_EQ(glyphs[1], (GlyphMark{'B', kLeftEdge + 30, kFirstBaseline, 30, kDefaultFont}));
}

TEST(InterpreterTest, TransparentDataPrintsControlCodesAsCharacters) {
  Preview run("\x1b&p3X\x1b\r\x01");
  const auto& glyphs = run.canvas.pages.at(0).glyphs;
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[0].code, 27);
  EXPECT_EQ(glyphs[1].code, 13);
  EXPECT_EQ(glyphs[2].code, 1);
  EXPECT_DOUBLE_EQ(glyphs[2].x, kLeftEdge + 60);
}

TEST(InterpreterTest, SplitSequencePrintsItsCommandTextOnTheNextLine) {
  // Given the channel's line end between ESC and "(s10H": the text is printed, not obeyed.
  Preview run("\x1b\r\n(s10H");
  const auto& glyphs = run.canvas.pages.at(0).glyphs;
  ASSERT_EQ(glyphs.size(), 5u);
  EXPECT_EQ(glyphs[0].code, '(');
  EXPECT_DOUBLE_EQ(glyphs[0].x, kLeftEdge);
  EXPECT_DOUBLE_EQ(glyphs[0].y, kFirstBaseline + 50);
  EXPECT_EQ(run.state().primary.Face(), kDefaultFont);
}

TEST(InterpreterTest, CharacterCrossingTheRightMarginIsDropped) {
  Preview run("\x1b&a1MABC");  // right margin at the right edge of column 1: two characters fit
  EXPECT_EQ(run.canvas.pages.at(0).glyphs.size(), 2u);
  EXPECT_DOUBLE_EQ(run.state().x, 60);
}

TEST(InterpreterTest, PastTheRightMarginThePageEdgeLimits) {
  Preview run("\x1b&a1M\x1b*p2340XABC");
  EXPECT_EQ(run.canvas.pages.at(0).glyphs.size(), 2u);
}

TEST(InterpreterTest, FontsDrawTheirFaces) {
  Preview run(
      "\x1b(s3B\x1b(5XA\x1b(s10H\x1b(s12VB\x0e"
      "C");
  const auto& glyphs = run.canvas.pages.at(0).glyphs;
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[0].face, kFonts.at(5));
  EXPECT_DOUBLE_EQ(glyphs[0].advance, 62.5);  // the recording canvas: half of 125 dots
  EXPECT_EQ(glyphs[1].face, (FontFace{false, 10, 12, 3, ""}));
  EXPECT_EQ(glyphs[2].face, kDefaultFont);  // SO: the secondary font
  EXPECT_EQ(run.interpreter.unknown_font_ids(), std::set<int>{});
}

TEST(InterpreterTest, UnknownFontIdsAreCollected) {
  Preview run("\x1b( 12X\x1b(7X\x1b)-3X\x1b(XA");
  EXPECT_EQ(run.interpreter.unknown_font_ids(), (std::set<int>{-3, 0, 7}));
  EXPECT_EQ(run.canvas.pages.at(0).glyphs.at(0).face, kFonts.at(12));
}

TEST(InterpreterTest, ACommandOutsideTheTableDrawsNothingAndMovesNothing) {
  // The default command (no parameter, group or terminator) matches no entry of the command
  // table; nor do forms the printer does not know, which the summary names.
  struct UnknownCase {
    const char* name;
    PclCommand command;
    const char* note;  ///< the summary's note; null for the default command, which no stream holds
  };
  const UnknownCase cases[] = {
      {"default", PclCommand{}, nullptr},
      {"unknown group", PclCommand{'&', 'z', 'Q', 12, false, ""}, "not drawn: ESC &z#Q"},
      {"unknown terminator", PclCommand{'*', 'c', 'Z', -4, true, "data"}, "not drawn: ESC *c#Z"},
      {"unknown job command", PclCommand{'%', 0, 'Z', 1, false, ""}, "not drawn: ESC %#Z"},
  };
  for (const UnknownCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCanvas canvas;
    PclInterpreter interpreter(canvas, kLetter, kFonts);
    interpreter.Execute(c.command);
    interpreter.Finish();
    EXPECT_TRUE(canvas.pages.empty());
    EXPECT_TRUE(interpreter.pages().empty());
    if (c.note != nullptr) {
      EXPECT_EQ(interpreter.Notes(), std::vector<std::string>{c.note});
    }
    // The cursor stays where the power-on state puts it.
    interpreter.Execute(TextRun{"A"});
    interpreter.Finish();
    ASSERT_EQ(canvas.pages.size(), 1u);
    EXPECT_EQ(canvas.pages[0].glyphs,
              (std::vector<GlyphMark>{{'A', kLeftEdge, kFirstBaseline, 30, kDefaultFont}}));
  }
}

TEST(InterpreterTest, FormFeedEjectsEvenAnEmptyPage) {
  Preview run("A\f\fB");
  ASSERT_EQ(run.canvas.pages.size(), 3u);
  EXPECT_EQ(run.interpreter.pages(),
            (std::vector<PageSummary>{
                {1, 0, true, 0, "", {}}, {0, 0, true, 0, "", {}}, {1, 0, false, 0, "", {}}}));
  EXPECT_DOUBLE_EQ(run.canvas.pages[2].glyphs.at(0).y, kFirstBaseline);
  // A form feed keeps the column: B follows one character cell in.
  EXPECT_DOUBLE_EQ(run.canvas.pages[2].glyphs.at(0).x, kLeftEdge + 30);
}

TEST(InterpreterTest, StreamWithoutMarksMakesNoPage) {
  Preview run("\x0f\r\n\x1b( 12X\r\n");  // the font selector's whole output
  EXPECT_TRUE(run.canvas.pages.empty());
  EXPECT_DOUBLE_EQ(run.state().y, kFirstBaseline + 100);
}

TEST(InterpreterTest, LineFeedBelowTheTextAreaEjects) {
  // Letter: text area from the top margin to 1/2 inch above the page's end (3150 dots).
  std::string stream = "A";
  for (int i = 0; i < 60; ++i) stream += "\n";
  Preview run(stream + "B");
  ASSERT_EQ(run.canvas.pages.size(), 2u);
  EXPECT_DOUBLE_EQ(run.canvas.pages[1].glyphs.at(0).y, kFirstBaseline);
}

TEST(InterpreterTest, CursorMovesDoNotEjectAtTheBottom) {
  Preview run("\x1b*p9000YA");
  ASSERT_EQ(run.canvas.pages.size(), 1u);
  EXPECT_DOUBLE_EQ(run.canvas.pages[0].glyphs.at(0).y, 3300);
}

TEST(InterpreterTest, ResetAndPageLengthEjectOnlyMarkedPages) {
  Preview run(
      "\x1b"
      "E\x1b&l66PA\x1b"
      "E\x1b&l66PB\x1b&l66P");
  EXPECT_EQ(run.canvas.pages.size(), 2u);
}

TEST(InterpreterTest, RasterRowsStartAtTheCursor) {
  Preview run("\x1b*p100X\x1b*r12S\x1b*r1A\x1b*b2W\xf0\x0f\x1b*b1W\x00\x1b*b1W\x80"s);
  const auto& rasters = run.canvas.pages.at(0).rasters;
  ASSERT_EQ(rasters.size(), 2u);
  EXPECT_EQ(rasters[0], (RasterRow{kLeftEdge + 100, kFirstBaseline, 4, 12, "\xf0\x0f", {}}));
  // An empty row draws nothing but moves down.
  EXPECT_EQ(rasters[1], (RasterRow{kLeftEdge + 100, kFirstBaseline + 8, 4, 8, "\x80", {}}));
  EXPECT_EQ(run.interpreter.pages().at(0).raster_rows, 2);
}

TEST(InterpreterTest, RasterResolutionSetsThePixelSize) {
  Preview run("\x1b*t300R\x1b*r1A\x1b*b1W\xff");
  EXPECT_DOUBLE_EQ(run.canvas.pages.at(0).rasters.at(0).pixel_size, 1);
  EXPECT_DOUBLE_EQ(run.state().y, kFirstBaseline + 1);
}

TEST(InterpreterTest, PageFrameFollowsTheTopMargin) {
  Preview run("\x1b&l0EA");
  EXPECT_DOUBLE_EQ(run.canvas.pages.at(0).begin.origin_y, 0);
  EXPECT_DOUBLE_EQ(run.canvas.pages.at(0).begin.origin_x, kLeftEdge);
  EXPECT_DOUBLE_EQ(run.canvas.pages.at(0).end.paper_height, 3300);
}

}  // namespace
}  // namespace talven::render
