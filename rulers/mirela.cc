#include <span>
#include <string>
#include <string_view>

#include "common/notice.h"
#include "common/printer_commands.h"
#include "rulers/dot_ruler.h"
#include "rulers/programs.h"
#include "rulers/ruler.h"

namespace talven::rulers {
namespace {

constexpr std::string_view kWhatItDoes[] = {
    "Users of Laser and DeskJet printers sometimes need to know the distance",
    "between two points on the page in terms of dots. This program produces",
    "a ruler that can end guessing.",
};

constexpr std::string_view kAboutTheNumberFont[] = {
    "The program will use your favorite soft font to print the few numbers",
    "and letters used - if it is presently in your printer and you know the",
    "number. If not, the default font will be used.",
};

constexpr std::string_view kAboutTheExitFont[] = {
    "If you know the number of a soft font you want loaded after this program",
    "is finished, enter it below. If no entry is made, the printer will be ",
    "returned to the default font.",
};

/// The lines one after the other, then an empty line.
void ShowParagraph(Console& console, std::span<const std::string_view> lines) {
  console.PrintLines(lines);
  console.Print();
}

}  // namespace

void RunMirela(Machine& m) {
  Console& console = m.console;
  console.Cls();
  console.Print();
  console.Print();
  ShowParagraph(console, kWhatItDoes);
  ShowParagraph(console, kAboutTheNumberFont);
  const std::string favourite_font =
      console.LineInput("WHAT IS THE NUMBER OF YOUR FAVORITE 12 TO 18 pt. SOFT FONT ? ");
  console.Print();
  ShowParagraph(console, kAboutTheExitFont);
  const std::string exit_font = console.InputText("WHAT FONT ");

  PrintDotRuler(m.printer, favourite_font);
  EjectPage(m.printer, FontCommand(exit_font));

  ShowClosingNotice(console, "MIRELA");
}

}  // namespace talven::rulers
