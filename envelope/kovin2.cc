#include "envelope/kovin2.h"

#include <optional>
#include <string_view>

#include "common/notice.h"
#include "common/printer_commands.h"
#include "envelope/envelope_printing.h"
#include "envelope/recipient_dialogue.h"
#include "envelope/retadd_file.h"
#include "envelope/return_address_entry.h"
#include "envelope/start_up.h"

namespace talven::envelope {
namespace {

constexpr std::string_view kRetaddNotFound[] = {
    "The file RETADD has not been found in the current directory. Use option",
    "1 to create it. The program has terminated.",
};

constexpr std::string_view kExitHint = "USE THE ENTER KEY TO EXIT.";
constexpr std::string_view kRepeatPrompt =
    "If you want to run another with the same address, enter a Y ";

// Only exactly "Y" or "y" repeats: the text entry keeps trailing blanks, so "Y " does not.
bool WantsAnotherRun(Console& console) {
  console.Print({kExitHint});
  std::string answer = console.InputText(kRepeatPrompt);
  return answer == "Y" || answer == "y";
}

}  // namespace

void RunKovin2(Machine& m) {
  EnvelopeJob job;
  switch (StartUp(m, job)) {
    case MenuOption::kEnterAndSave:
      job.return_address = EnterReturnAddress(m.console);
      if (CanStoreInRetadd(job.return_address)) {
        WriteRetadd(m.file, job.return_address);
      } else {
        ShowReturnAddressNotSaved(m.console);
      }
      break;
    case MenuOption::kEnterOnly:
      job.return_address = EnterReturnAddress(m.console);
      break;
    case MenuOption::kUseFile:
      if (std::optional<ReturnAddress> kept = ReadRetadd(m.file)) {
        job.return_address = *kept;
      } else {
        m.console.PrintLines(kRetaddNotFound);
        return;
      }
      break;
    case MenuOption::kNoReturnAddress:
      break;
    case MenuOption::kQuit:
      return;
  }

  AskRecipient(m.console, job);

  do {
    PrintEnvelope(m.printer, job);
  } while (WantsAnotherRun(m.console));

  m.printer.Print({kEsc, FontCommand(job.closing_font)}, End::kNone);
  m.console.Cls();
  ShowClosingNotice(m.console, "KOVIN2");
}

}  // namespace talven::envelope
