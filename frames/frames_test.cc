#include <gtest/gtest.h>

#include <string>

#include "frames/programs.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::frames {
namespace {

using testing::Hex;
using testing::ProgramHarness;

using testing::Repeat;

std::string FrameStart() { return Hex("1B 28 33 40 1B 26 61 39 30 56 0D 0A"); }

std::string Edge(int length, char edge) { return "\xDE" + std::string(length, edge) + "\xDD\r\n"; }

std::string Side(int length) { return "\xDE" + std::string(length, ' ') + "\xDD\r\n"; }

TEST(Boxframe, SendsTheWholeFrameAndNothingToTheScreen) {
  ProgramHarness h;
  EXPECT_EQ(h.Run(RunBoxframe), 0);
  std::string expected =
      FrameStart() + Edge(32, '\xDF') + Repeat(Side(32), 8) + Edge(32, '\xDC') + "\f";
  EXPECT_EQ(h.printed(), expected);
  EXPECT_EQ(h.printed().size(), 373u);
  EXPECT_EQ(h.ScreenText(), "\n");
  EXPECT_EQ(h.screen().row(), 0);
  EXPECT_EQ(h.screen().column(), 0);
}

std::string DividedFrame() {
  return FrameStart() + Edge(25, '\xDF') + Repeat(Side(25), 3) + Edge(25, '\xDC') +
         Repeat(Side(25), 6) + Edge(25, '\xDC');
}

TEST(Veldra3, FontAnswerDecidesTheSelectionBeforeTheFormFeed) {
  struct Case {
    const char* typed;
    std::string selection;
  } cases[] = {
      {"5\r", Hex("1B 28 35 58 0D 0A")},
      {"AB\r", Hex("1B 28 41 42 58 0D 0A")},
      {"\r", ""},
      {"   \r", ""},
      {"\"7\",x\r", Hex("1B 28 37 58 0D 0A")},
  };
  for (const Case& c : cases) {
    ProgramHarness h(c.typed);
    EXPECT_EQ(h.Run(RunVeldra3), 0) << c.typed;
    EXPECT_EQ(h.printed(), DividedFrame() + c.selection + "\f") << c.typed;
  }
}

TEST(Veldra3, AsksThenEndsWithTheClosingNotice) {
  ProgramHarness h("5");
  EXPECT_EQ(h.Run(RunVeldra3), 2);  // input ended at the question
  EXPECT_EQ(h.ScreenText(),
            "\n\nYou must tell the program the number of the soft font you wish to use when\n"
            "this program is finished. If you don't, your printer will be using the\n"
            "default font when you leave this program.\n\nWHAT FONT NUMBER ? 5\n");
  EXPECT_EQ(h.printed(), "");

  ProgramHarness done("5\r");
  EXPECT_EQ(done.Run(RunVeldra3), 0);
  EXPECT_EQ(done.screen().RowText(0), std::string(31, ' ') + "VELDRA3");
  EXPECT_EQ(done.screen().row(), 20);
  EXPECT_EQ(done.screen().column(), 0);
}

TEST(Fontpick, SendsTheNumberTextOfTheFont) {
  struct Case {
    const char* typed;
    const char* hex;
  } cases[] = {
      {"12\r", "0F 0D 0A 1B 28 20 31 32 58 0D 0A"},     {"-3\r", "0F 0D 0A 1B 28 2D 33 58 0D 0A"},
      {"2.5\r", "0F 0D 0A 1B 28 20 32 2E 35 58 0D 0A"}, {"0\r", "0F 0D 0A 1B 28 20 30 58 0D 0A"},
      {"abc\r", "0F 0D 0A 1B 28 20 30 58 0D 0A"},
  };
  for (const Case& c : cases) {
    ProgramHarness h(c.typed);
    EXPECT_EQ(h.Run(RunFontpick), 0) << c.typed;
    EXPECT_EQ(h.printed(), Hex(c.hex)) << c.typed;
  }
}

TEST(Fontpick, FollowsWhatTheScreenShowsAndClearsNothing) {
  ProgramHarness h("12\r");
  h.screen().Write("C:\\>FONTPICK");
  h.screen().LineEnd();
  EXPECT_EQ(h.Run(RunFontpick), 0);
  EXPECT_EQ(h.ScreenText(),
            "C:\\>FONTPICK\nENTER THE NUMBER OF THE FONT YOU WANT TO PRINT NEXT.\n"
            "WHAT NUMBER ? 12\n");
}

}  // namespace
}  // namespace talven::frames
