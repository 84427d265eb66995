#include "envelope/recipient_dialogue.h"

#include <array>
#include <string>
#include <string_view>

namespace talven::envelope {
namespace {

constexpr std::string_view kDefaults[] = {
    "",
    "",
    "Defaults for the address are:",
    "",
    "                   1. Line 1 will be placed 650 dots down from the top margin.",
    "                   2. Line spacing will be 3 lines per inch (it is assumed",
    "                      you are going to use a large font).",
    "                   3. All lines (maximum of 6) will start 1200 dots to the",
    "                      right of the left margin.",
    "                   4. The current primary font.",
    "",
    "You can change any or all of these. Just hit the enter key to accept the",
    "default when answering the following:",
    "",
};

constexpr std::string_view kLine1Heading = "HOW FAR DOWN FROM THE TOP MARGIN DO YOU WANT LINE 1 ?";

// The empty answer to a line-1 question stands for its default, stored as this text.
constexpr std::string_view kDefaultDotsDown = "650";
constexpr std::string_view kDefaultLinesPerInch = "3";
constexpr std::string_view kDefaultDotsRight = "1200";

constexpr std::string_view kDotsDownPrompt = "HOW MANY TOTAL DOTS DOWN ";
constexpr std::string_view kLinesPerInchPrompt = "HOW MANY LINES PER INCH ";
constexpr std::string_view kFirstDotsRightPrompt =
    "HOW MANY DOTS TO THE RIGHT OF THE LEFT MARGIN TO START PRINTING ";
constexpr std::string_view kDotsRightPrompt =
    "START PRINTING HOW MANY DOTS TO THE RIGHT OF THE LEFT MARGIN ";
constexpr std::string_view kLine1FontPrompt = "WHAT FONT DO YOU WANT TO USE FOR LINE 1 ";
constexpr std::string_view kChangePrompt = "WHAT ENTRY ";

constexpr std::string_view kChangeAfterLine1[] = {
    "",
    "If you wish, you can change any of the last three (2 thru 4) items above",
    "for the remaining lines of the address. To make no changes just hit the ",
    "enter key. Enter a Y if you want to make changes.",
    "",
};

constexpr std::string_view kFurtherChanges[] = {
    "If you do not want to make any further changes, just use the enter key.",
    "If you want to make changes, enter a Y.",
};

// Lines 2 to 6: the two lines that introduce a line's questions, and its font prompt.
struct LaterLineTexts {
  std::array<std::string_view, 2> introduction;
  std::string_view font_prompt;
};
constexpr std::array<LaterLineTexts, 5> kLaterLines = {{
    {{"To accept the current setting (that made for line 1) of any of the",
      "following for line 2, just use the enter key with no entry."},
     "WHAT FONT DO YOU WANT TO USE FOR LINE 2 "},
    {{"To accept the current setting of any of the following for line 3, just",
      "use the enter key with no entry."},
     "WHAT FONT DO YOU WANT TO USE FOR LINE 3 "},
    {{"To accept the current setting of any of the following for line 4, just",
      "use the enter key with no entry."},
     "WHAT FONT DO YOU WANT TO USE FOR LINE 4 "},
    {{"To accept the current setting of any of the following for line 5, just",
      "use the enter key with no entry."},
     "WHAT FONT DO YOU WANT TO USE FOR LINE 5 "},
    {{"To accept the current setting of any of the following for line 6, just",
      "use the enter key with no entry."},
     "WHAT FONT DO YOU WANT TO USE FOR LINE 6 "},
}};

constexpr std::array<std::string_view, EnvelopeJob::kRecipientLines> kRecipientPrompts = {
    "WHAT IS THE 1st LINE OF THE ADDRESS ? ", "# 2 ? ", "# 3 ? ", "# 4 ? ", "# 5 ? ", "# 6 ? "};

std::string OrDefault(std::string answer, std::string_view default_text) {
  return answer.empty() ? std::string(default_text) : answer;
}

// Any answer but the empty one asks for changes, an N as much as a Y.
bool WantsChanges(Console& console) { return !console.InputText(kChangePrompt).empty(); }

void AskLine1(Console& console, LineLayout& line1) {
  console.Print({kLine1Heading});
  line1.dots_down = OrDefault(console.InputText(kDotsDownPrompt), kDefaultDotsDown);
  line1.lines_per_inch = OrDefault(console.InputText(kLinesPerInchPrompt), kDefaultLinesPerInch);
  line1.dots_right = OrDefault(console.InputText(kFirstDotsRightPrompt), kDefaultDotsRight);
  line1.font = console.InputText(kLine1FontPrompt);
}

void AskLaterLine(Console& console, const LaterLineTexts& texts, LineLayout& layout) {
  console.Print({texts.introduction[0]});
  console.Print({texts.introduction[1]});
  console.Print();
  layout.lines_per_inch = console.InputText(kLinesPerInchPrompt);
  layout.dots_right = console.InputText(kDotsRightPrompt);
  layout.font = console.InputText(texts.font_prompt);
}

void AskLaterLines(Console& console, EnvelopeJob& job) {
  for (size_t i = 0; i < kLaterLines.size(); ++i) {
    if (i > 0) console.Print();
    AskLaterLine(console, kLaterLines[i], job.layouts[i + 1]);
    if (i + 1 == kLaterLines.size()) return;
    console.PrintLines(kFurtherChanges);
    if (!WantsChanges(console)) return;
  }
}

}  // namespace

void AskRecipient(Console& console, EnvelopeJob& job) {
  console.Cls();
  console.PrintLines(kDefaults);
  AskLine1(console, job.layouts[0]);

  console.PrintLines(kChangeAfterLine1);
  if (WantsChanges(console)) AskLaterLines(console, job);

  console.Cls();
  console.Print();
  console.Print();
  for (size_t i = 0; i < kRecipientPrompts.size(); ++i) {
    job.recipient_lines[i] = console.LineInput(kRecipientPrompts[i]);
  }
}

}  // namespace talven::envelope
