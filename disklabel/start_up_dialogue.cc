#include "disklabel/start_up_dialogue.h"

#include <string_view>

#include "disklabel/settings_file.h"

namespace talven::disklabel {
namespace {

constexpr std::string_view kFontFile = "FNUM";

constexpr std::string_view kFontFileMissing[] = {
    "The computer has not found the file FNUM in the current directory and",
    "since this program can not function without the information in that file,",
    "you MUST furnish answers to the following questions.",
};

void ShowFonts(Console& console, const LabelJob& job) {
  console.Cls();
  console.Print();
  console.Print();
  console.Print({"The font that will be used to print the top of your label is number ",
                 job.title_font, "."});
  console.Print({"The font your printer will return to when the program is finished is"});
  console.Print(
      {"number ", job.exit_font, ". If you want to change these enter a Y. Just use the enter"});
  console.Print({"key to continue or enter a Q to quit."});
  console.Print();
}

void AskFonts(Machine& m, LabelJob& job) {
  Console& console = m.console;
  console.Print({"Enter the number of the font you want to use to print the top of your label."});
  job.title_font = InputSetting(console, "WHAT NUMBER ");
  console.Print();
  console.Print({"Enter the number of the font you want to use when you leave this program"});
  job.exit_font = InputSetting(console, "WHAT NUMBER ");
  WriteSettings(m.file, kFontFile, {job.title_font, job.exit_font});
}

}  // namespace

bool RunStartUp(Machine& m, LabelJob& job) {
  Console& console = m.console;
  if (!ReadSettings(m.file, kFontFile, {&job.title_font, &job.exit_font})) {
    console.Cls();
    console.PrintLines(kFontFileMissing);
    console.Print();
    AskFonts(m, job);
    return true;
  }

  ShowFonts(console, job);
  std::string answer = console.InputText("WHAT ENTRY ");
  if (answer == "Q" || answer == "q") return false;
  if (!answer.empty()) {
    console.Cls();
    AskFonts(m, job);
  }
  return true;
}

}  // namespace talven::disklabel
