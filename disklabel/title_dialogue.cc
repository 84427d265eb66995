#include "disklabel/title_dialogue.h"

#include <cmath>
#include <string_view>

#include "disklabel/title_columns.h"

namespace talven::disklabel {
namespace {

constexpr Number kTwoLineRow1 = 163;
constexpr Number kTwoLineRow2 = 253;
constexpr Number kOneLineRow = 215;

/// The texts of the horizontal-move question of one title line.
struct HorizontalQuestion {
  std::string_view heading;
  std::string_view right_choice;
  std::string_view left_choice;
  std::string_view left_prompt;
  std::string_view right_prompt;
};

constexpr HorizontalQuestion kLine1Horizontal = {
    "THE FOLLOWING ARE YOUR CHOICES HERE:",
    "1. MOVE THE TEXT IN THE FIRST LINE TO THE RIGHT.",
    "2. MOVE THE TEXT IN THE FIRST LINE TO THE LEFT.",
    "HOW MANY DOTS TO THE LEFT ",
    "HOW MANY DOTS TO THE RIGHT ",
};

constexpr HorizontalQuestion kLine2Horizontal = {
    "THE FOLLOWING ARE YOUR CHOICES NOW:",
    "1. MOVE THE TEXT IN THE SECOND LINE TO THE RIGHT.",
    "2. MOVE THE TEXT IN THE SECOND LINE TO THE LEFT.",
    "MOVE LINE 2 HOW MANY DOTS TO THE LEFT ",
    "MOVE LINE 2 HOW MANY DOTS TO THE RIGHT ",
};

constexpr std::string_view kVerticalIntroduction[] = {
    "This is the section for making vertical adjustments, if you wish. The",
    "program as furnished is set for 1 line titles that use 30 point fonts",
    "and 2 line titles that use 24 point fonts. If you are using anything ",
    "else, you will probably want to make changes.",
};

constexpr std::string_view kVerticalChoices[] = {
    "1. Move the line up.",
    "2. Move the line down.",
    "3. Make no change.",
};

void AskLineCount(Console& console, const BuildProfile& profile, LabelJob& job) {
  console.Cls();
  console.Print({profile.line_count_question});
  console.Print({"Either 1 or 2."});
  console.Print();
  job.line_count = console.InputNumber("Which ");
}

void AskHorizontalMove(Console& console, const HorizontalQuestion& question, TitleLine& line) {
  console.Print();
  console.Print({question.heading});
  console.Print();
  console.Print({question.right_choice});
  console.Print({question.left_choice});
  console.Print({"3. MAKE NO CHANGE."});
  console.Print();
  Number which = console.InputNumber("WHICH ONE ");
  if (which <= 0 || which >= 3) return;
  if (which == 2) {
    line.left_move = std::floor(-console.InputNumber(question.left_prompt));
  } else {
    line.right_move = console.InputNumber(question.right_prompt);
  }
}

/// "2" moves the line down; every other answer that reaches here moves it up.
void AskVerticalMove(Console& console, const std::string& answer, TitleLine& line) {
  if (answer == "2") {
    line.down_move = console.InputNumber("Move down how many dots ");
    line.row += line.down_move;
  } else {
    line.up_move = console.InputNumber("Move up how many dots ");
    line.row -= line.up_move;
  }
}

void ShowVerticalChoices(Console& console) {
  for (std::string_view choice : kVerticalChoices) console.Print({choice});
  console.Print();
}

/// Returns false when the user wants no vertical change at all.
bool OfferVerticalAdjustments(Console& console) {
  console.Cls();
  console.Print();
  console.Print();
  console.PrintLines(kVerticalIntroduction);
  console.Print();
  console.Print({"If you want to make changes, enter a Y. To continue without making any"});
  console.Print({"changes use the enter key with no entry."});
  console.Print();
  return !console.InputText("WHAT ENTRY ").empty();
}

void AskVerticalMoves(Console& console, LabelJob& job) {
  console.Print({"These are your choices for the first line."});
  console.Print();
  console.Print();
  ShowVerticalChoices(console);
  std::string answer = console.InputText("WHICH ONE ");
  if (answer.empty() && job.one_line_title()) return;
  if (answer != "3") AskVerticalMove(console, answer, job.line1);

  if (job.one_line_title()) return;
  console.Print();
  console.Print({"These are your choices for the second line."});
  console.Print();
  ShowVerticalChoices(console);
  answer = console.InputText("WHICH ONE ");
  if (answer.empty() || answer == "3") return;
  AskVerticalMove(console, answer, job.line2);
}

void AskTitleTexts(Console& console, const BuildProfile& profile, LabelJob& job) {
  console.Cls();
  console.Print();
  job.line1.text = console.InputText("WHAT IS THE TEXT FOR LINE 1 ");
  ComputeLine1Column(profile, job.line1);
  if (job.one_line_title()) return;
  job.line2.text = console.InputText("WHAT IS THE SECOND LINE ");
  ComputeLine2Column(profile, job.line2);
}

}  // namespace

void RunTitleDialogue(Console& console, const BuildProfile& profile, LabelJob& job) {
  job.ResetMoves();
  AskLineCount(console, profile, job);
  AskHorizontalMove(console, kLine1Horizontal, job.line1);
  if (!job.one_line_title()) AskHorizontalMove(console, kLine2Horizontal, job.line2);

  job.line1.row = job.one_line_title() ? kOneLineRow : kTwoLineRow1;
  job.line2.row = kTwoLineRow2;
  if (OfferVerticalAdjustments(console)) AskVerticalMoves(console, job);

  AskTitleTexts(console, profile, job);
}

}  // namespace talven::disklabel
