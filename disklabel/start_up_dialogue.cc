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

void ShowFonts(Console& screen, const LabelJob& job) {
  screen.Cls();
  screen.Print();
  screen.Print();
  screen.Print({"The font that will be used to print the top of your label is number ",
                job.title_font, "."});
  screen.Print({"The font your printer will return to when the program is finished is"});
  screen.Print(
      {"number ", job.exit_font, ". If you want to change these enter a Y. Just use the enter"});
  screen.Print({"key to continue or enter a Q to quit."});
  screen.Print();
}

void AskFonts(Machine& m, LabelJob& job) {
  Console& screen = m.console;
  screen.Print({"Enter the number of the font you want to use to print the top of your label."});
  job.title_font = InputSetting(screen, "WHAT NUMBER ");
  screen.Print();
  screen.Print({"Enter the number of the font you want to use when you leave this program"});
  job.exit_font = InputSetting(screen, "WHAT NUMBER ");
  WriteSettings(m.file, kFontFile, {job.title_font, job.exit_font});
}

}  // namespace

bool RunStartUp(Machine& m, LabelJob& job) {
  Console& screen = m.console;
  if (!ReadSettings(m.file, kFontFile, {&job.title_font, &job.exit_font})) {
    screen.Cls();
    screen.PrintLines(kFontFileMissing);
    screen.Print();
    AskFonts(m, job);
    return true;
  }

  ShowFonts(screen, job);
  std::string answer = screen.InputText("WHAT ENTRY ");
  if (answer == "Q" || answer == "q") return false;
  if (!answer.empty()) {
    screen.Cls();
    AskFonts(m, job);
  }
  return true;
}

}  // namespace talven::disklabel
