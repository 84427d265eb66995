#include "disklabel/bottom_dialogues.h"

#include <string>
#include <string_view>

#include "disklabel/file_order_dialogue.h"
#include "disklabel/settings_file.h"

namespace talven::disklabel {
namespace {

constexpr std::string_view kTypedTextNotice[] = {
    "It is important to remember the text you are writing will be",
    "printed using the HP internal font changed to 20 pitch and 6 point.",
    "This means, of course, the text will be written at 20 characters per",
    "inch. It also means, with the fixed width limit of the label, that a",
};

// Padded with blanks to the profile's width, so that every typed line starts in one column.
constexpr std::string_view kTypedLinePrompts[LabelJob::kBottomLines] = {
    "WRITE FIRST LINE HERE.",
    "2ND LINE.",
    "3rd line.",
    "4th line.",
    "5th line.",
    "6th line.",
    "7th line.",
    "8th line.",
    "9th line.",
    "10th & FINAL LINE.",
};

constexpr std::string_view kFreeLinePrompts[LabelJob::kBottomLines] = {
    "ENTER THE TEXT FOR THE FIRST LINE. ",
    "LINE 2. ",
    "LINE 3. ",
    "LINE 4. ",
    "LINE 5. ",
    "LINE 6. ",
    "LINE 7. ",
    "LINE 8. ",
    "LINE 9. ",
    "LINE 10. ",
};

constexpr std::string_view kFreeLinesNotice[] = {
    "You will need to find how many lines will fit on the label by experimenting.",
    "Provision has been made for a maximum of ten lines (all that will fit at",
    "10 lines per inch.",
};

std::string PaddedPrompt(std::string_view prompt, int width) {
  std::string padded(prompt);
  if (padded.size() < static_cast<size_t>(width)) padded.resize(static_cast<size_t>(width), ' ');
  return padded;
}

void ShowBottomSettings(Console& screen, const LabelJob& job) {
  screen.Print({"The font which will be used to print this part of the label is number ",
                job.bottom_font, "."});
  screen.Print({"The printing will be done at ", job.bottom_line_spacing,
                " lines per inch. The printing will"});
  screen.Print({"start ", job.bottom_start_row, " dots below the top margin."});
  screen.Print();
  screen.Print({"If you want to make any change, enter a Y. If not, use the enter key to "});
}

void AskBottomSettings(Console& screen, LabelJob& job) {
  screen.Cls();
  screen.Print();
  screen.Print();
  screen.Print({"Enter the number of the font you wish to use to print the bottom portion"});
  screen.Print({"of this label."});
  job.bottom_font = InputSetting(screen, "WHAT NUMBER ");
  screen.Print();
  screen.Print({"Enter the number of lines per inch you want."});
  job.bottom_line_spacing = InputSetting(screen, "HOW MANY ");
  screen.Print({"Enter the number of dots below the top margin to start printing"});
  screen.Print({"the bottom part of the label."});
  screen.Print();
  job.bottom_start_row = InputSetting(screen, "HOW MANY ");
}

}  // namespace

void AskBottomChoice(Console& screen, const BuildProfile& profile, LabelJob& job) {
  screen.Print();
  screen.Print();
  screen.Print({"There are five choices here. They are:"});
  screen.Print();
  screen.Print({"1. Print nothing in the bottom section."});
  screen.Print({profile.menu_line_2});
  screen.Print({profile.menu_line_3});
  screen.Print({"4. Print anything you type (up to 10 lines at 20 characters per inch"});
  screen.Print({"   Uses the default font (Courier) at 6 points and 20 pitch."});
  screen.Print({"5. Print with any font you specify at the lines per inch you specify."});
  screen.Print();
  job.bottom_choice = screen.InputNumber("WHICH OPTION DO YOU WISH ");
}

void RunBottomDialogue(Machine& m, const BuildProfile& profile, LabelJob& job) {
  switch (BottomKindOf(job.bottom_choice)) {
    case BottomKind::kArrangedOrder:
      if (!job.repeat) RunFileOrderDialogue(m, profile, job);
      break;
    case BottomKind::kTypedText:
      RunTypedTextDialogue(m.console, profile, job);
      break;
    case BottomKind::kFreeFont:
      RunFreeFontDialogue(m, job);
      break;
    case BottomKind::kNothing:
    case BottomKind::kListingOrder:
      break;
  }
}

void RunTypedTextDialogue(Console& screen, const BuildProfile& profile, LabelJob& job) {
  // A build without the repeat offer after typed text never gets here on a repeat.
  if (profile.repeat_after_typed_text && job.repeat) return;
  screen.Cls();
  screen.Print();
  screen.PrintLines(kTypedTextNotice);
  screen.Print({profile.typed_text_maximum_line});
  screen.Print();
  for (int i = 0; i < LabelJob::kBottomLines; ++i) {
    job.typed_lines[i] =
        screen.LineInput(PaddedPrompt(kTypedLinePrompts[i], profile.typed_prompt_width));
  }
}

void RunFreeFontDialogue(Machine& m, LabelJob& job) {
  if (job.repeat) return;
  Console& screen = m.console;
  screen.Cls();
  screen.Print();
  screen.Print();

  bool settings_read = ReadSettings(
      m.file, kBottomFontFile, {&job.bottom_font, &job.bottom_line_spacing, &job.bottom_start_row});
  bool change_settings = true;
  if (settings_read) {
    ShowBottomSettings(screen, job);
    change_settings = !screen.InputText("continue ").empty();
  }
  if (change_settings) {
    AskBottomSettings(screen, job);
    screen.Cls();
    screen.Print();
    screen.Print();
    screen.PrintLines(kFreeLinesNotice);
    screen.Print();
  }

  for (int i = 0; i < LabelJob::kBottomLines; ++i) {
    job.free_lines[i] = screen.LineInput(kFreeLinePrompts[i]);
  }
}

}  // namespace talven::disklabel
