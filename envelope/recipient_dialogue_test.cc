#include "envelope/recipient_dialogue.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "testing/program_harness.h"

namespace talven::envelope {
namespace {

using testing::ProgramHarness;

const char kDefaultsScreen[] =
    "\n"
    "\n"
    "Defaults for the address are:\n"
    "\n"
    "                   1. Line 1 will be placed 650 dots down from the top margin.\n"
    "                   2. Line spacing will be 3 lines per inch (it is assumed\n"
    "                      you are going to use a large font).\n"
    "                   3. All lines (maximum of 6) will start 1200 dots to the\n"
    "                      right of the left margin.\n"
    "                   4. The current primary font.\n"
    "\n"
    "You can change any or all of these. Just hit the enter key to accept the\n"
    "default when answering the following:\n"
    "\n"
    "HOW FAR DOWN FROM THE TOP MARGIN DO YOU WANT LINE 1 ?\n"
    "HOW MANY TOTAL DOTS DOWN ?\n"
    "HOW MANY LINES PER INCH ?\n"
    "HOW MANY DOTS TO THE RIGHT OF THE LEFT MARGIN TO START PRINTING ?\n"
    "WHAT FONT DO YOU WANT TO USE FOR LINE 1 ?\n"
    "\n"
    "If you wish, you can change any of the last three (2 thru 4) items above\n"
    "for the remaining lines of the address. To make no changes just hit the\n"  // a blank follows,
                                                                                 // not kept by the
                                                                                 // row
    "enter key. Enter a Y if you want to make changes.\n"
    "\n";

const char kAddressScreen[] =
    "\n"
    "\n"
    "WHAT IS THE 1st LINE OF THE ADDRESS ? MR. D\n"
    "# 2 ?\n"
    "# 3 ? 1, HIGH ST.\n"
    "# 4 ? \"X\"\n"
    "# 5 ?\n"
    "# 6 ? END\n";

// The screen rows are compared without their trailing blanks; the blanks that prompts and
// texts end with are checked on the transcript of the built program.

struct Dialogue {
  EnvelopeJob job;
  std::string screen;
  bool completed;
};

// Runs the recipient dialogue on `typed`; it is not completed when the keys run out first.
Dialogue RunDialogue(std::string_view typed) {
  ProgramHarness h(typed);
  Dialogue result{{}, "", true};
  try {
    AskRecipient(h.machine().console, result.job);
  } catch (const InputEnded&) {
    result.completed = false;
  }
  result.screen = h.ScreenText();
  return result;
}

const LineLayout kEmptyLayout{};

void ExpectLayout(const LineLayout& actual, const LineLayout& expected, int line) {
  EXPECT_EQ(actual.dots_down, expected.dots_down) << "line " << line;
  EXPECT_EQ(actual.lines_per_inch, expected.lines_per_inch) << "line " << line;
  EXPECT_EQ(actual.dots_right, expected.dots_right) << "line " << line;
  EXPECT_EQ(actual.font, expected.font) << "line " << line;
}

TEST(RecipientDialogue, DefaultsScreenAndTheChangeQuestion) {
  Dialogue d = RunDialogue("\r\r\r\r");
  EXPECT_FALSE(d.completed);
  // The screen has scrolled by one line when the question comes.
  EXPECT_EQ(d.screen, std::string(kDefaultsScreen).substr(1) + "WHAT ENTRY ?\n");
}

TEST(RecipientDialogue, EmptyAnswersStoreTheDefaultTexts) {
  // Blanks only count as empty: the text entry drops leading blanks.
  for (const char* settings : {"\r\r\r\r\r", "  \r \r   \r \r \r", "\"\"\r\r\r\r\r"}) {
    Dialogue d = RunDialogue(std::string(settings) + "MR. D\r\r1, HIGH ST.\r\"X\"\r  \rEND\r");
    ASSERT_TRUE(d.completed) << settings;
    ExpectLayout(d.job.layouts[0], {"650", "3", "1200", ""}, 1);
    for (int i = 1; i < 6; ++i) ExpectLayout(d.job.layouts[i], kEmptyLayout, i + 1);
    EXPECT_EQ(d.job.recipient_lines,
              (std::array<std::string, 6>{"MR. D", "", "1, HIGH ST.", "\"X\"", "  ", "END"}));
    EXPECT_EQ(d.screen, kAddressScreen);
  }
}

TEST(RecipientDialogue, AnswersAreStoredAsTyped) {
  Dialogue d = RunDialogue(
      "0700\rabc\r 900 \r\"A,B\"\r\r"
      "\r\r\r\r\r\r");
  ASSERT_TRUE(d.completed);
  ExpectLayout(d.job.layouts[0], {"0700", "abc", "900 ", "A,B"}, 1);
}

TEST(RecipientDialogue, EveryLineChanged) {
  // Nineteen setting questions and five change questions, N counting as much as Y.
  Dialogue d = RunDialogue(
      "1\r2\r3\r4\rN\r"
      "21\r22\r23\rY\r"
      "31\r32\r33\ryes\r"
      "41\r42\r43\rn\r"
      "51\r52\r53\rY\r"
      "61\r62\r63\r"
      "A\rB\rC\rD\rE\rF\r");
  ASSERT_TRUE(d.completed);
  ExpectLayout(d.job.layouts[0], {"1", "2", "3", "4"}, 1);
  for (int i = 1; i < 6; ++i) {
    std::string n = std::to_string(i + 1);
    ExpectLayout(d.job.layouts[i], {"", n + "1", n + "2", n + "3"}, i + 1);
  }
  EXPECT_EQ(d.job.recipient_lines, (std::array<std::string, 6>{"A", "B", "C", "D", "E", "F"}));
}

TEST(RecipientDialogue, LinesTwoAndThreeAskInTurn) {
  Dialogue d = RunDialogue("\r\r\r\rY\r\r7\r\rY\r\r");
  EXPECT_FALSE(d.completed);
  EXPECT_EQ(d.screen.substr(d.screen.find("WHAT ENTRY ? Y")),
            "WHAT ENTRY ? Y\n"
            "To accept the current setting (that made for line 1) of any of the\n"
            "following for line 2, just use the enter key with no entry.\n"
            "\n"
            "HOW MANY LINES PER INCH ?\n"
            "START PRINTING HOW MANY DOTS TO THE RIGHT OF THE LEFT MARGIN ? 7\n"
            "WHAT FONT DO YOU WANT TO USE FOR LINE 2 ?\n"
            "If you do not want to make any further changes, just use the enter key.\n"
            "If you want to make changes, enter a Y.\n"
            "WHAT ENTRY ? Y\n"
            "\n"
            "To accept the current setting of any of the following for line 3, just\n"
            "use the enter key with no entry.\n"
            "\n"
            "HOW MANY LINES PER INCH ?\n"
            "START PRINTING HOW MANY DOTS TO THE RIGHT OF THE LEFT MARGIN ?\n");
}

TEST(RecipientDialogue, NoFurtherChangesLeavesTheLaterLinesEmpty) {
  Dialogue d = RunDialogue(
      "\r\r\r\rY\r"
      "6\r\r9\r\r"
      "A\rB\rC\rD\rE\rF\r");
  ASSERT_TRUE(d.completed);
  ExpectLayout(d.job.layouts[1], {"", "6", "", "9"}, 2);
  for (int i = 2; i < 6; ++i) ExpectLayout(d.job.layouts[i], kEmptyLayout, i + 1);
  EXPECT_EQ(d.screen,
            "\n\nWHAT IS THE 1st LINE OF THE ADDRESS ? A\n# 2 ? B\n# 3 ? C\n# 4 ? D\n"
            "# 5 ? E\n# 6 ? F\n");
}

}  // namespace
}  // namespace talven::envelope
