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

void AskLineCount(Console& screen, const BuildProfile& profile, LabelJob& job) {
  screen.Cls();
  screen.Print({profile.line_count_question});
  screen.Print({"Either 1 or 2."});
  screen.Print();
  job.line_count = screen.InputNumber("Which ");
}

void AskHorizontalMove(Console& screen, const HorizontalQuestion& question, TitleLine& line) {
  screen.Print();
  screen.Print({question.heading});
  screen.Print();
  screen.Print({question.right_choice});
  screen.Print({question.left_choice});
  screen.Print({"3. MAKE NO CHANGE."});
  screen.Print();
  Number which = screen.InputNumber("WHICH ONE ");
  if (which <= 0 || which >= 3) return;
  if (which == 2) {
    line.left_move = std::floor(-screen.InputNumber(question.left_prompt));
  } else {
    line.right_move = screen.InputNumber(question.right_prompt);
  }
}

/// "2" moves the line down; every other answer that reaches here moves it up.
void AskVerticalMove(Console& screen, const std::string& answer, TitleLine& line) {
  if (answer == "2") {
    line.down_move = screen.InputNumber("Move down how many dots ");
    line.row += line.down_move;
  } else {
    line.up_move = screen.InputNumber("Move up how many dots ");
    line.row -= line.up_move;
  }
}

void ShowVerticalChoices(Console& screen) {
  for (std::string_view choice : kVerticalChoices) screen.Print({choice});
  screen.Print();
}

/// Returns false when the user wants no vertical change at all.
bool OfferVerticalAdjustments(Console& screen) {
  screen.Cls();
  screen.Print();
  screen.Print();
  screen.PrintLines(kVerticalIntroduction);
  screen.Print();
  screen.Print({"If you want to make changes, enter a Y. To continue without making any"});
  screen.Print({"changes use the enter key with no entry."});
  screen.Print();
  return !screen.InputText("WHAT ENTRY ").empty();
}

void AskVerticalMoves(Console& screen, LabelJob& job) {
  screen.Print({"These are your choices for the first line."});
  screen.Print();
  screen.Print();
  ShowVerticalChoices(screen);
  std::string answer = screen.InputText("WHICH ONE ");
  if (answer.empty() && job.one_line_title()) return;
  if (answer != "3") AskVerticalMove(screen, answer, job.line1);

  if (job.one_line_title()) return;
  screen.Print();
  screen.Print({"These are your choices for the second line."});
  screen.Print();
  ShowVerticalChoices(screen);
  answer = screen.InputText("WHICH ONE ");
  if (answer.empty() || answer == "3") return;
  AskVerticalMove(screen, answer, job.line2);
}

void AskTitleTexts(Console& screen, const BuildProfile& profile, LabelJob& job) {
  screen.Cls();
  screen.Print();
  job.line1.text = screen.InputText("WHAT IS THE TEXT FOR LINE 1 ");
  ComputeLine1Column(profile, job.line1);
  if (job.one_line_title()) return;
  job.line2.text = screen.InputText("WHAT IS THE SECOND LINE ");
  ComputeLine2Column(profile, job.line2);
}

}  // namespace

void RunTitleDialogue(Console& screen, const BuildProfile& profile, LabelJob& job) {
  job.ResetMoves();
  AskLineCount(screen, profile, job);
  AskHorizontalMove(screen, kLine1Horizontal, job.line1);
  if (!job.one_line_title()) AskHorizontalMove(screen, kLine2Horizontal, job.line2);

  job.line1.row = job.one_line_title() ? kOneLineRow : kTwoLineRow1;
  job.line2.row = kTwoLineRow2;
  if (OfferVerticalAdjustments(screen)) AskVerticalMoves(screen, job);

  AskTitleTexts(screen, profile, job);
}

}  // namespace talven::disklabel
