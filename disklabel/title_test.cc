#include <gtest/gtest.h>

#include <string>

#include "disklabel/build_profile.h"
#include "disklabel/label_job.h"
#include "disklabel/label_test_support.h"
#include "disklabel/title_columns.h"
#include "disklabel/title_dialogue.h"
#include "testing/program_harness.h"

namespace talven::disklabel {
namespace {

using testing::Answers;
using testing::ProgramHarness;

TEST(TitleColumns, CentredUnmovedLinesInBothBuilds) {
  struct Case {
    size_t characters;
    const char* line1_v5;
    const char* line1_v1;
    const char* line2_v5;
    const char* line2_v1;
  } cases[] = {
      {0, " 475", " 379", " 475", " 379"}, {5, " 286", " 190", " 286", " 190"},
      {10, " 97", " 1", " 97", " 1"},      {13, " 0", " 0", "-17", " 0"},
      {3, " 361", " 266", " 361", " 266"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(Line1Column(kVeldra5Profile, c.characters, 0, 0)), c.line1_v5)
        << c.characters;
    EXPECT_EQ(NumberText(Line1Column(kVeldra1Profile, c.characters, 0, 0)), c.line1_v1)
        << c.characters;
    EXPECT_EQ(NumberText(Line2Column(kVeldra5Profile, c.characters, 0, 0)), c.line2_v5)
        << c.characters;
    EXPECT_EQ(NumberText(Line2Column(kVeldra1Profile, c.characters, 0, 0)), c.line2_v1)
        << c.characters;
  }
}

TEST(TitleColumns, MovesKeepFractionsOnLine1AndRoundTheSumOnLine2) {
  EXPECT_EQ(NumberText(Line1Column(kVeldra5Profile, 5, 10.5f, 0)), " 296.5");
  EXPECT_EQ(NumberText(Line1Column(kVeldra5Profile, 5, 0, -11)), " 275");
  // A line 1 that starts left of the margin is held at 0 before the move is added.
  EXPECT_EQ(NumberText(Line1Column(kVeldra5Profile, 13, 0, -10)), "-10");
  // Line 2: 286.5 + 10.5 = 297 exactly; 190.5 - 11 rounds down to 179.
  EXPECT_EQ(NumberText(Line2Column(kVeldra5Profile, 4, 10.5f, 0)), " 334");
  EXPECT_EQ(NumberText(Line2Column(kVeldra1Profile, 5, 0, -11)), " 179");
  EXPECT_EQ(NumberText(Line2Column(kVeldra1Profile, 5, 0, -400)), " 0");
  EXPECT_EQ(NumberText(Line2Column(kVeldra5Profile, 5, 0, -400)), "-114");
}

LabelJob RunDialogue(const BuildProfile& profile, const std::string& keys, LabelJob job = {}) {
  ProgramHarness h(keys);
  RunTitleDialogue(h.machine().console, profile, job);
  EXPECT_EQ(h.keys().left(), 0u) << keys;
  return job;
}

TEST(TitleDialogue, HorizontalChoicesAndLeftMovesRoundedDown) {
  struct Case {
    const char* which;
    const char* amount;  // nullptr: no amount is asked
    float right, left;
  } cases[] = {
      {"2", "10", 0, -10}, {"2", "10.4", 0, -11}, {"2", "10.5", 0, -11}, {"1", "7.5", 7.5f, 0},
      {"1.5", "3", 3, 0},  {"3", nullptr, 0, 0},  {"0", nullptr, 0, 0},  {"-1", nullptr, 0, 0},
      {"2.5", "4", 4, 0},  {"x", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    std::string keys = Answers({"1", c.which});
    if (c.amount) keys += Answers({c.amount});
    keys += Answers({"", "ABCDE"});
    LabelJob job = RunDialogue(kVeldra5Profile, keys);
    EXPECT_EQ(job.line1.right_move, c.right) << c.which;
    EXPECT_EQ(job.line1.left_move, c.left) << c.which;
  }
}

TEST(TitleDialogue, OnlyExactlyOneGivesAOneLineTitle) {
  for (const char* count : {"2", "0", "1.5"}) {
    // Line 1 moved right 5 and down 4, line 2 left 3 and (by the answer "x") up 6.
    LabelJob job = RunDialogue(kVeldra5Profile, Answers({count, "1", "5", "2", "3", "Y", "2", "4",
                                                         "x", "6", "TOP", "SECOND LINE"}));
    EXPECT_FALSE(job.one_line_title()) << count;
    EXPECT_EQ(job.line1.row, 167) << count;
    EXPECT_EQ(job.line2.row, 247) << count;
    EXPECT_EQ(job.line1.down_move, 4);
    EXPECT_EQ(job.line2.up_move, 6);
    EXPECT_EQ(job.line1.right_move, 5);
    EXPECT_EQ(job.line2.left_move, -3);
    EXPECT_EQ(job.line1.column_text, " 366");  // 361.6 rounded down, then 5 to the right
    EXPECT_EQ(job.line2.text, "SECOND LINE");
    EXPECT_EQ(job.line2.column_text, " 56");  // (950 - 831.6) / 2 - 3 = 56.2, rounded down
  }
}

TEST(TitleDialogue, VerticalAnswersComparedAsText) {
  struct Case {
    const char* keys_after_entry;  // from "WHAT ENTRY " on
    bool one_line;
    float row1, row2;
  } cases[] = {
      {"\r", true, 215, 253},           // no vertical changes at all
      {"Y\r\r", true, 215, 253},        // empty choice with one line: skip
      {"Y\r\r9\r\r", false, 154, 253},  // empty choice with two lines: up
      {"Y\r3\r", true, 215, 253},       // no change, and no line 2 question
      {"Y\r3\r3\r", false, 163, 253},
      {"Y\r1\r15\r", true, 200, 253},
      {"N\r2\r15\r2\r5\r", false, 178, 258},
      {"x\rx\r1\r1\r2\r", false, 162, 251},
      {"Y\r3\r\r", false, 163, 253},    // empty line-2 choice: no change
      {"Y\r-2\r-5\r", true, 220, 253},  // any other text is up; a negative amount goes down
  };
  for (const Case& c : cases) {
    std::string keys = Answers({c.one_line ? "1" : "2", "3"});
    if (!c.one_line) keys += Answers({"3"});
    keys += c.keys_after_entry;
    keys += Answers({"ABC"});
    if (!c.one_line) keys += Answers({"DEF"});
    LabelJob job = RunDialogue(kVeldra5Profile, keys);
    EXPECT_EQ(job.line1.row, c.row1) << c.keys_after_entry;
    EXPECT_EQ(job.line2.row, c.row2) << c.keys_after_entry;
  }
}

TEST(TitleDialogue, MovesOfAnEarlierLabelNeverCarryOver) {
  LabelJob job = RunDialogue(
      kVeldra5Profile, Answers({"2", "2", "10", "1", "20", "Y", "1", "5", "2", "7", "ABC", "DEF"}));
  EXPECT_EQ(job.line1.left_move, -10);
  EXPECT_EQ(job.line2.right_move, 20);
  EXPECT_EQ(job.line1.up_move, 5);
  EXPECT_EQ(job.line2.down_move, 7);

  job = RunDialogue(kVeldra5Profile, Answers({"2", "3", "3", "", "ABC", "DEF"}), job);
  EXPECT_EQ(job.line1.left_move, 0);
  EXPECT_EQ(job.line2.right_move, 0);
  EXPECT_EQ(job.line1.up_move, 0);
  EXPECT_EQ(job.line2.down_move, 0);
  EXPECT_EQ(job.line1.column_text, " 361");
  EXPECT_EQ(job.line2.column_text, " 361");
  EXPECT_EQ(job.line1.row, 163);
}

TEST(TitleDialogue, TitleWithACommaKeepsTheTextBeforeIt) {
  LabelJob job = RunDialogue(kVeldra1Profile, Answers({"1", "3", "", "ABC, DEF"}));
  EXPECT_EQ(job.line1.text, "ABC");
  EXPECT_EQ(job.line1.column_text, " 266");
}

TEST(TitleDialogue, ScreensOfTheVerticalAdjustments) {
  ProgramHarness h(Answers({"2", "1", "5", "2", "3", "Y", "1", "4", "2"}));
  LabelJob job;
  EXPECT_THROW(RunTitleDialogue(h.machine().console, kVeldra1Profile, job), InputEnded);
  EXPECT_NE(
      h.ScreenText().find("If you want to make changes, enter a Y. To continue without making any\n"
                          "changes use the enter key with no entry.\n"
                          "\n"
                          "WHAT ENTRY ? Y\n"
                          "These are your choices for the first line.\n"
                          "\n\n"
                          "1. Move the line up.\n"
                          "2. Move the line down.\n"
                          "3. Make no change.\n"
                          "\n"
                          "WHICH ONE ? 1\n"
                          "Move up how many dots ? 4\n"
                          "\n"
                          "These are your choices for the second line.\n"
                          "\n"
                          "1. Move the line up.\n"
                          "2. Move the line down.\n"
                          "3. Make no change.\n"
                          "\n"
                          "WHICH ONE ? 2\n"
                          "Move down how many dots ?\n"),
      std::string::npos)
      << h.ScreenText();
}

TEST(TitleDialogue, FirstScreenOfEachBuild) {
  for (const BuildProfile* profile : {&kVeldra5Profile, &kVeldra1Profile}) {
    ProgramHarness h(Answers({"1", "2"}));
    LabelJob job;
    EXPECT_THROW(RunTitleDialogue(h.machine().console, *profile, job), InputEnded);
    EXPECT_EQ(h.ScreenText(), std::string(profile->line_count_question) +
                                  "\n"
                                  "Either 1 or 2.\n"
                                  "\n"
                                  "Which ? 1\n"
                                  "\n"
                                  "THE FOLLOWING ARE YOUR CHOICES HERE:\n"
                                  "\n"
                                  "1. MOVE THE TEXT IN THE FIRST LINE TO THE RIGHT.\n"
                                  "2. MOVE THE TEXT IN THE FIRST LINE TO THE LEFT.\n"
                                  "3. MAKE NO CHANGE.\n"
                                  "\n"
                                  "WHICH ONE ? 2\n"
                                  "HOW MANY DOTS TO THE LEFT ?\n");
  }
  ProgramHarness h(Answers({"2", "3", "1"}));
  LabelJob job;
  EXPECT_THROW(RunTitleDialogue(h.machine().console, kVeldra5Profile, job), InputEnded);
  EXPECT_NE(h.ScreenText().find("WHICH ONE ? 3\n"
                                "\n"
                                "THE FOLLOWING ARE YOUR CHOICES NOW:\n"
                                "\n"
                                "1. MOVE THE TEXT IN THE SECOND LINE TO THE RIGHT.\n"
                                "2. MOVE THE TEXT IN THE SECOND LINE TO THE LEFT.\n"
                                "3. MAKE NO CHANGE.\n"
                                "\n"
                                "WHICH ONE ? 1\n"
                                "MOVE LINE 2 HOW MANY DOTS TO THE RIGHT ?\n"),
            std::string::npos);
}

}  // namespace
}  // namespace talven::disklabel
