#include <string>

#include "common/notice.h"
#include "common/printer_commands.h"
#include "setup/programs.h"

namespace talven::setup {
namespace {

constexpr std::string_view kSetupSuffix = ".SUP";
constexpr int kLastLine = 140;

}  // namespace

void RunSetup(Machine& m) {
  Console& console = m.console;
  console.Print({"Here, you must enter the name of the file to be used for the setup."});
  console.Print();
  std::string name = console.LineInput("WHAT FILENAME ? ");

  m.file.Open(name + std::string(kSetupSuffix), TextFile::Mode::kInput);
  // Each line is one command text; no line end is ever sent, so the printer channel's own
  // 80-column rule is the only thing that puts CR LF between them.
  for (int line = 1; line <= kLastLine; ++line) {
    if (m.file.AtEnd()) break;
    std::string command = m.file.ReadLine();
    m.printer.Print({kEsc, command}, End::kNone);
  }
  m.file.Close();

  ShowClosingNotice(console, "SETUP");
}

}  // namespace talven::setup
