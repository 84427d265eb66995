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

void ShowBottomSettings(Console& console, const LabelJob& job) {
  console.Print({"The font which will be used to print this part of the label is number ",
                 job.bottom_font, "."});
  console.Print({"The printing will be done at ", job.bottom_line_spacing,
                 " lines per inch. The printing will"});
  console.Print({"start ", job.bottom_start_row, " dots below the top margin."});
  console.Print();
  console.Print({"If you want to make any change, enter a Y. If not, use the enter key to "});
}

void AskBottomSettings(Console& console, LabelJob& job) {
  console.Cls();
  console.Print();
  console.Print();
  console.Print({"Enter the number of the font you wish to use to print the bottom portion"});
  console.Print({"of this label."});
  job.bottom_font = InputSetting(console, "WHAT NUMBER ");
  console.Print();
  console.Print({"Enter the number of lines per inch you want."});
  job.bottom_line_spacing = InputSetting(console, "HOW MANY ");
  console.Print({"Enter the number of dots below the top margin to start printing"});
  console.Print({"the bottom part of the label."});
  console.Print();
  job.bottom_start_row = InputSetting(console, "HOW MANY ");
}

}  // namespace

void AskBottomChoice(Console& console, const BuildProfile& profile, LabelJob& job) {
  console.Print();
  console.Print();
  console.Print({"There are five choices here. They are:"});
  console.Print();
  console.Print({"1. Print nothing in the bottom section."});
  console.Print({profile.menu_line_2});
  console.Print({profile.menu_line_3});
  console.Print({"4. Print anything you type (up to 10 lines at 20 characters per inch"});
  console.Print({"   Uses the default font (Courier) at 6 points and 20 pitch."});
  console.Print({"5. Print with any font you specify at the lines per inch you specify."});
  console.Print();
  job.bottom_choice = console.InputNumber("WHICH OPTION DO YOU WISH ");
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

void RunTypedTextDialogue(Console& console, const BuildProfile& profile, LabelJob& job) {
  // A build without the repeat offer after typed text never gets here on a repeat.
  if (profile.repeat_after_typed_text && job.repeat) return;
  console.Cls();
  console.Print();
  console.PrintLines(kTypedTextNotice);
  console.Print({profile.typed_text_maximum_line});
  console.Print();
  for (int i = 0; i < LabelJob::kBottomLines; ++i) {
    job.typed_lines[i] =
        console.LineInput(PaddedPrompt(kTypedLinePrompts[i], profile.typed_prompt_width));
  }
}

void RunFreeFontDialogue(Machine& m, LabelJob& job) {
  if (job.repeat) return;
  Console& console = m.console;
  console.Cls();
  console.Print();
  console.Print();

  bool settings_read = ReadSettings(
      m.file, kBottomFontFile, {&job.bottom_font, &job.bottom_line_spacing, &job.bottom_start_row});
  bool change_settings = true;
  if (settings_read) {
    ShowBottomSettings(console, job);
    change_settings = !console.InputText("continue ").empty();
  }
  if (change_settings) {
    AskBottomSettings(console, job);
    console.Cls();
    console.Print();
    console.Print();
    console.PrintLines(kFreeLinesNotice);
    console.Print();
  }

  for (int i = 0; i < LabelJob::kBottomLines; ++i) {
    job.free_lines[i] = console.LineInput(kFreeLinePrompts[i]);
  }
}

void SaveBottomFont(TextFile& file, const LabelJob& job, Where where) {
  WriteSettings(file, kBottomFontFile,
                {job.bottom_font, job.bottom_line_spacing, job.bottom_start_row}, where);
}

}  // namespace talven::disklabel
