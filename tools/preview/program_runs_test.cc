// Runs the suite's built programs with their printer output going to a file, checks that the
// fixture streams are exactly what they print, and probes the pictures of their real output.
#include <gtest/gtest.h>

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
