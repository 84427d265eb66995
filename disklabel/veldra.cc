#include "common/notice.h"
#include "disklabel/bottom_dialogues.h"
#include "disklabel/directory_listing.h"
#include "disklabel/label_job.h"
#include "disklabel/label_printing.h"
#include "disklabel/programs.h"
#include "disklabel/start_up_dialogue.h"
#include "disklabel/title_dialogue.h"

namespace talven::disklabel {
namespace {

bool OffersRepeat(const BuildProfile& profile, const LabelJob& job) {
  return profile.repeat_after_typed_text ||
         BottomKindOf(job.bottom_choice) != BottomKind::kTypedText;
}

}  // namespace

void RunVeldra(Machine& m, const BuildProfile& profile) {
  LabelJob job;
  while (RunStartUp(m, job)) {
    RunTitleDialogue(m.console, profile, job);
    AskBottomChoice(m.console, profile, job);
    do {
      RunBottomDialogue(m, profile, job);
      PrintTitleAndBottomStart(m.printer, profile, job);
      // Read again for every label, so that a repeated label shows the listing as it is now.
      if (BottomKindOf(job.bottom_choice) == BottomKind::kListingOrder) {
        ReadListingInOrder(m.file, job.directory);
      }
      if (BottomKindOf(job.bottom_choice) == BottomKind::kFreeFont) SaveBottomFont(m.file, job);
      PrintBottomLinesAndReport(m.printer, profile, job);
      if (!OffersRepeat(profile, job)) {
        EjectLabel(m.printer);
        break;
      }
      job.repeat = EjectAndAskRepeat(m);
    } while (job.repeat);
  }
  m.console.Cls();
  ShowClosingNotice(m.console, profile.program_name);
}

void RunVeldra5(Machine& m) { RunVeldra(m, kVeldra5Profile); }

void RunVeldra1(Machine& m) { RunVeldra(m, kVeldra1Profile); }

}  // namespace talven::disklabel
