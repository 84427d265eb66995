#include <string_view>

#include "cmdsend/command_list.h"
#include "cmdsend/parameter_commands.h"
#include "cmdsend/programs.h"
#include "common/notice.h"
#include "common/printer_commands.h"

namespace talven::cmdsend {
namespace {

// The spellings are the program's own and stay as they are.
constexpr std::string_view kHelpText[] = {
    "In order to use this program you MUST have previously used the program",
    "ZENTAL to produce a numbered list of commands for the DeskJet. That list,",
    "incidently, was taken directly from the Escape Sequence/Control Summary",
    "in the rear of the manual for the DeskJet PLUS and is in the same order.",
    "",
    "Everything you can do with this program can also be done with the program",
    "OMVAR. OMVAR, of course, does a few other things as well.",
    "",
    "To use this program, you should have the list poduced by ZENTAL so you can",
    "obtain the numbers that will be requested. Also the MERLOX file MUST BE",
    "IN THE CURRENT DIRECTORY.",
    "",
    "The entire purpose of TARRIN is to send commands to the DeskJet printer.",
    "",
    "Use the enter key with no entry to quit.",
    "",
};

// A number outside the list gets this line, held on the screen for a moment before the next
// cycle clears it.
constexpr std::string_view kOutsideTheList = "COMMAND NUMBERS RUN FROM 0 TO 150.";
constexpr int kOutsideTheListPauseMs = 2000;

void ShowHelp(Console& console) {
  console.Cls();
  console.Print();
  console.Print();
  console.PrintLines(kHelpText);
}

void SendFromList(Machine& m, CommandList& list, Number number) {
  list.Read(m.file);
  const std::string* entry = list.Find(RoundToInt(number));
  if (!entry) {
    m.console.Print({kOutsideTheList});
    m.console.Present();
    m.sleeper.SleepMs(kOutsideTheListPauseMs);
    return;
  }
  m.printer.Print({kEsc, *entry}, End::kNone);
}

void SendParameterCommand(Machine& m, CommandList& list, const ParameterCommand& command) {
  if (!command.screen_text.empty()) {
    m.console.PrintLines(command.screen_text);
    m.console.Print();
  }
  std::string answer = m.console.InputText(command.prompt);
  if (command.sends == Sends::kListEntry) {
    SendFromList(m, list, static_cast<Number>(command.number));
    return;
  }
  if (command.empty_answer_starts_over && answer.empty()) return;
  m.printer.Print({kEsc, ParameterizedCommand(command.prefix, answer, command.final_letter)},
                  End::kNone);
}

}  // namespace

void RunTarrin(Machine& m) {
  Console& console = m.console;
  CommandList list;
  for (;;) {
    ShowHelp(console);
    Number number = console.InputNumber("WHAT IS THE NUMBER OF THE COMMAND YOU WANT TO SEND ");
    if (number == 0) {
      console.Print({"NO VALID ENTRY. PROGRAM TERMINATED."});
      ShowClosingNotice(console, "TARRIN");
      return;
    }
    if (const ParameterCommand* command = FindParameterCommand(number)) {
      SendParameterCommand(m, list, *command);
    } else {
      SendFromList(m, list, number);
    }
  }
}

}  // namespace talven::cmdsend
