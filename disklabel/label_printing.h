#pragma once

#include "common/machine.h"
#include "disklabel/build_profile.h"
#include "disklabel/label_job.h"

namespace talven::disklabel {

/// Prints the label from the job: the title, the bottom section of its bottom choice and the
/// report. On the way it reads the listing B:KWF again (choice 2, so that a repeated label shows
/// the listing as it is now) and saves the bottom font settings in BFONT (choice 5). The page is
/// not ejected here.
void PrintLabelReadingAndSavingFiles(Machine& m, const BuildProfile& profile, LabelJob& job);

/// Ejects the label with a form feed.
void EjectLabel(PrinterChannel& printer);

/// Shows the repeat question, ejects the label, and asks whether to print the same label again.
/// Returns true for "Y" or "y".
bool EjectAndAskRepeat(Machine& m);

}  // namespace talven::disklabel
