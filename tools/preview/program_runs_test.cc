// Runs the suite's built programs with their printer output going to a file, checks that the
// fixture streams are exactly what they print, and probes the pictures of their real output.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "render/pcl_interpreter.h"
#include "testing/fixture_streams.h"
#include "testing/page_probes.h"
#include "testing/program_harness.h"
#include "testing/recording_canvas.h"

namespace talven::render {
namespace {

namespace fixtures = render::testing;
using talven::testing::RunExecutable;
using talven::testing::ScopedTempDir;

/// The bytes that `program` prints with `input` typed.
std::string Printed(const std::string& program, const std::string& input) {
  ScopedTempDir dir;
  const auto run = RunExecutable(program, input, dir);
  EXPECT_EQ(run.status, 0) << program << ": " << run.err;
  return run.printed;
}

PixelPage OnlyPage(const std::string& stream) {
  auto pages = fixtures::RenderPages(stream);
  EXPECT_EQ(pages.size(), 1u);
  return pages.empty() ? PixelPage{} : pages[0];
}

TEST(ProgramRunsTest, Boxframe) {
  const std::string printed = Printed("BOXFRAME", "");
  EXPECT_EQ(printed, fixtures::BoxframeStream());
  fixtures::ExpectBoxframePage(OnlyPage(printed));
}

TEST(ProgramRunsTest, Mirela) {
  const std::string printed = Printed("MIRELA", "12\n\n");
  EXPECT_EQ(printed, fixtures::MirelaStream("12", ""));
  fixtures::ExpectMirelaPage(OnlyPage(printed));
}

TEST(ProgramRunsTest, Mirelo) {
  const std::string printed = Printed("MIRELO", "");
  EXPECT_EQ(printed, fixtures::MireloStream());
  fixtures::ExpectMireloPage(OnlyPage(printed));
}

TEST(ProgramRunsTest, Kovin2AtTheDefaultSettings) {
  // Closing font empty, no return address (option 4), Enter at every setting, two lines.
  const std::string printed = Printed("KOVIN2", "\n4\n\n\n\n\n\nDORA DOE\nEAST ROAD\n\n\n\n\n\n");
  EXPECT_EQ(printed, fixtures::KovinEnvelopeStream("DORA DOE", "EAST ROAD"));
  fixtures::ExpectRecipientLineOne(OnlyPage(printed));
}

TEST(ProgramRunsTest, FontpickMovesDownTwoLinesAndPrintsNothing) {
  const std::string printed = Printed("FONTPICK", "12\n");
  fixtures::RecordingCanvas canvas;
  const FontMap fonts = {{12, {true, 10, 14, 0, ""}}};
  render::PclInterpreter interpreter(canvas, kLetter, fonts);
  interpreter.Run(printed);
  EXPECT_TRUE(canvas.pages.empty());
  EXPECT_EQ(interpreter.state().primary.soft_font_id, 12);
  EXPECT_DOUBLE_EQ(interpreter.state().y, 150 + 37.5 + 100);
}

TEST(ProgramRunsTest, Veldra3DividedFrame) {
  const std::string printed = Printed("VELDRA3", "\n");
  const auto pages = fixtures::RenderPages(printed);
  ASSERT_EQ(pages.size(), 1u);
  // 27 columns by 12 lines: 810 - 30 dots wide, 600 dots high, top edge at dot 200; the
  // divider is the fifth line's lower half.
  const auto frame = fixtures::InkBox(pages[0], 0, 0, pages[0].width, pages[0].height);
  EXPECT_EQ(frame.left, 75 + 15);
  EXPECT_EQ(frame.right, 75 + 26 * 30 + 15 - 1);
  EXPECT_EQ(frame.top, 200);
  EXPECT_EQ(frame.bottom, 200 + 12 * 50 - 1);
  const auto inside = fixtures::InkRunsDown(pages[0], 75 + 400, 0, pages[0].height);
  ASSERT_EQ(inside.size(), 3u);  // top edge, divider, bottom edge
  EXPECT_NEAR(inside[1], 200 + 4 * 50 + 37.5, 1);
}

TEST(ProgramRunsTest, Veldra5OneLineTitle) {
  // FNUM: title font 5, exit font 0; one line "ABC", no moves, bottom choice 1, no repeat, quit.
  ScopedTempDir dir;
  dir.WriteFile("FNUM", "\"5\"\r\n\"0\"\r\n");
  const auto run = RunExecutable("VELDRA5", "\n1\n3\n\nABC\n1\n\nQ\n", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.printed, fixtures::VeldraTitleLabelStream("ABC", "5", "0"));
  fixtures::ExpectLabelTitle(OnlyPage(run.printed), 3);
}

TEST(ProgramRunsTest, Veldra5TypedLinesKeepTheLineSpacingThatTenLinesPerInchCannotSet) {
  // Bottom choice 4: the small font at 20 pitch and 6 points, and ESC &l10D, which a DeskJet
  // ignores (10 is no valid line spacing): the typed lines stand 6 lines per inch apart.
  ScopedTempDir dir;
  dir.WriteFile("FNUM", "\"5\"\r\n\"0\"\r\n");
  std::string typed;
  for (int i = 0; i < 10; ++i) typed += "L\n";
  const auto run = RunExecutable("VELDRA5", "\n1\n3\n\nABC\n4\n" + typed + "\nQ\n", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  fixtures::RecordingCanvas canvas;
  render::PclInterpreter interpreter(canvas, kLetter, {{5, {true, 10, 30, 3, "DejaVu Serif"}}});
  interpreter.Run(run.printed);
  ASSERT_EQ(canvas.pages.size(), 1u);
  std::vector<GlyphMark> lines;
  for (const auto& glyph : canvas.pages[0].glyphs) {
    if (glyph.code == 'L' && glyph.x == 75 + 63) lines.push_back(glyph);
  }
  ASSERT_EQ(lines.size(), 10u);
  for (size_t i = 0; i < lines.size(); ++i) {
    // ESC *p190Y, a blank line, then one line each.
    EXPECT_DOUBLE_EQ(lines[i].y, 150 + 190 + 50 * (i + 1.0)) << i;
    EXPECT_EQ(lines[i].face, (FontFace{false, 20, 6, 3, ""}));
    EXPECT_DOUBLE_EQ(lines[i].advance, 15);
  }
}

TEST(ProgramRunsTest, SetupSequenceSplitByTheChannelPrintsItsText) {
  // Fourteen commands of six bytes: the 14th escape character is byte 79 of the line, so the
  // channel ends the line before its command text, which the printer then prints.
  ScopedTempDir dir;
  std::string commands;
  for (int i = 0; i < 14; ++i) commands += "(s10H\r\n";
  dir.WriteFile("PITCH.SUP", commands);
  const auto run = RunExecutable("SETUP", "PITCH\n", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.printed.ends_with("\x1b(s10H\x1b\r\n(s10H")) << run.printed;
  fixtures::RecordingCanvas canvas;
  render::PclInterpreter interpreter(canvas, kLetter, {});
  interpreter.Run(run.printed);
  ASSERT_EQ(canvas.pages.size(), 1u);
  std::string text;
  for (const auto& glyph : canvas.pages[0].glyphs) {
    text += static_cast<char>(glyph.code);
    EXPECT_DOUBLE_EQ(glyph.y, 150 + 37.5 + 50);
  }
  EXPECT_EQ(text, "(s10H");
  EXPECT_DOUBLE_EQ(canvas.pages[0].glyphs[0].x, 75);
}

// Each entry of the example font map draws the text its comment names, in its face and size.
TEST(ProgramRunsTest, EachEntryOfTheExampleMapDrawsWhatItSays) {
  std::ifstream in(TALVEN_SOURCE_DIR "/data/fonts.map");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FontMap fonts;
  std::string error;
  ASSERT_TRUE(ParseFontMap(text, fonts, error)) << error;
  const std::string title = "5\r0\r1\r3\r\rABC\r";  // a first start: title font 5, closing 0
  const std::string ten_lines = "L1\rL2\r\r\r\r\r\r\r\r\r";
  const struct {
    int id;
    std::string program, input;
    uint8_t drawn;  // a character drawn in that font
    int weight;     // the weight it is drawn in: the program's, where it sets one
  } cases[] = {
      {0, "VELDRA5", title + "1\r\rq\r", 'T', 0},  // the report below the label
      {5, "VELDRA5", title + "1\r\rq\r", 'A', 3},
      {6, "VELDRA5", "6\r0\r2\r3\r3\r\rABC\rDEF\r1\r\rq\r", 'D', 3},
      {8, "VELDRA5", title + "5\r8\r8\r400\r" + ten_lines + "\rq\r", 'L', 0},
      {10, "KOVIN2", "0\r2\r10\rA\rBOX 7\rTOWN\r\r\r\r\r12\r\rB\r\r\r\r\r\rN\r", 'O', 3},
      {12, "MIRELA", "12\r\r", '1', 0},
  };
  for (const auto& c : cases) {
    const std::string printed = Printed(c.program, c.input);
    fixtures::RecordingCanvas canvas;
    PclInterpreter interpreter(canvas, kLetter, fonts);
    interpreter.Run(printed);
    EXPECT_TRUE(interpreter.unknown_font_ids().empty()) << c.program;
    FontFace expected = fonts.at(c.id);
    expected.weight = c.weight;
    bool found = false;
    for (const auto& page : canvas.pages) {
      for (const GlyphMark& glyph : page.glyphs)
        found |= glyph.code == c.drawn && glyph.face == expected;
    }
    EXPECT_TRUE(found) << "font " << c.id << " of " << c.program;
  }
}

TEST(ProgramRunsTest, PreviewExecutableRendersACapturedStream) {
  ScopedTempDir dir;
  dir.WriteFile("LPT1.PRN", Printed("BOXFRAME", ""));
  const auto run = RunExecutable("talven-preview LPT1.PRN -o frame.png --dpi 100 --grid", "", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "page 1: 84 characters, 0 raster rows -> frame.png\n");
  EXPECT_EQ(dir.ReadFile("frame.png").substr(0, 4), "\x89PNG");

  const auto usage = RunExecutable("talven-preview", "", dir);
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err,
            "talven-preview: no input file\nTry 'talven-preview --help' for more information.\n");
}

}  // namespace
}  // namespace talven::render
