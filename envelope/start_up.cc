#include "envelope/start_up.h"

#include <optional>
#include <string_view>

namespace talven::envelope {
namespace {

constexpr std::string_view kSoftFontsOnly[] = {
    "",
    "",
    "THIS PROGRAM IS SET UP FOR AND WILL ONLY FUNCTION WITH SOFT FONTS.",
    "",
    "WHAT IS THE NUMBER OF THE FONT YOU WANT THE PRINTER TO RETURN TO",
};
constexpr std::string_view kClosingFontPrompt = "WHEN YOU ARE FINISHED WITH THIS PROGRAM ";

constexpr std::string_view kReturnAddressIntroduction[] = {
    "",
    "This is the portion of the program to print the return address. Some",
    "things you are given no choice about - the return address will be printed",
    "as high on the envelope as is possible with a DeskJet and the program",
    "will specify printing be done at 6 lines per inch.",
    "",
    "With the lines per inch at such a setting the font you choose can not be",
    "more than 12 points with 10 points suggested. The following are your options",
    "at this stage:",
    "",
};

constexpr std::string_view kMenu[] = {
    "1. Enter a return address and send it to file.",
    "2. Enter a return address but do not send it to file.",
    "3. Use the address in the file.",
    "4. Do not print a return address.",
    "5. Quit.",
    "",
};
constexpr std::string_view kMenuPrompt = "WHICH NUMBER ";

constexpr std::string_view kInvalidEntry[] = {
    "You have not made a valid entry. Try again. This message will remain",
    "for a few seconds (the exact length of time will depend on what computer",
    "you have), then the program will restart.",
};

// The typed value must equal an option's number exactly: 1.5 or 0 is no option.
std::optional<MenuOption> OptionOf(Number value) {
  for (MenuOption option : {MenuOption::kEnterAndSave, MenuOption::kEnterOnly, MenuOption::kUseFile,
                            MenuOption::kNoReturnAddress, MenuOption::kQuit}) {
    if (value == static_cast<Number>(option)) return option;
  }
  return std::nullopt;
}

void ShowInvalidEntryAndPause(Machine& m) {
  m.console.Beep();
  m.console.PrintLines(kInvalidEntry);
  m.console.Present();
  m.sleeper.SleepMs(kInvalidEntryPauseMs);
  // Keys typed while the message stood are not answers to the questions that follow.
  m.console.DiscardTypeAhead();
}

}  // namespace

MenuOption StartUp(Machine& m, EnvelopeJob& job) {
  Console& console = m.console;
  for (;;) {
    console.Cls();
    console.PrintLines(kSoftFontsOnly);
    job.closing_font = console.InputText(kClosingFontPrompt);

    console.PrintLines(kReturnAddressIntroduction);
    console.PrintLines(kMenu);
    job.menu_choice = console.InputNumber(kMenuPrompt);
    if (std::optional<MenuOption> option = OptionOf(job.menu_choice)) return *option;

    ShowInvalidEntryAndPause(m);
  }
}

}  // namespace talven::envelope
