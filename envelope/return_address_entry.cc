#include "envelope/return_address_entry.h"

#include <array>
#include <string_view>

namespace talven::envelope {
namespace {

constexpr std::string_view kFontIntroduction[] = {
    "",        "", "", "The first thing you must do is enter the number of the font you want",
    "to use.", "",
};
constexpr std::string_view kFontPrompt = "WHAT NUMBER ";

constexpr std::string_view kLinesIntroduction[] = {
    "",
    "The next is to enter the return address. There is a maximum limit of",
    "four lines.",
    "",
};
constexpr std::array<std::string_view, ReturnAddress::kLines> kLinePrompts = {
    "LINE 1 ? ", "LINE 2 ? ", "LINE 3 ? ", "LINE 4 ? "};

constexpr std::string_view kNotSaved[] = {
    "",
    "A double quote or a line longer than 254 characters cannot be kept in the",
    "file RETADD, so this address has not been saved and the file has not been",
    "changed. The address will be printed as you typed it.",
    "",
};
constexpr std::string_view kGoOnPrompt = "USE THE ENTER KEY TO GO ON. ";

}  // namespace

ReturnAddress EnterReturnAddress(Console& console) {
  console.Cls();
  console.PrintLines(kFontIntroduction);
  ReturnAddress address;
  address.font_id = console.InputText(kFontPrompt);

  console.PrintLines(kLinesIntroduction);
  for (int i = 0; i < ReturnAddress::kLines; ++i) {
    address.lines[i] = console.LineInput(kLinePrompts[i]);
  }
  return address;
}

void ShowReturnAddressNotSaved(Console& console) {
  console.PrintLines(kNotSaved);
  console.LineInput(kGoOnPrompt);
}

}  // namespace talven::envelope
