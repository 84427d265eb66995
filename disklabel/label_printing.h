#pragma once

#include "common/machine.h"
#include "disklabel/build_profile.h"
#include "disklabel/label_job.h"

namespace talven::disklabel {

/// Prints the label from the job: the title, the bottom section of its bottom choice (reading
/// the listing again for choice 2, writing BFONT for choice 5) and the report. The page is not
/// ejected here.
void PrintLabel(Machine& m, const BuildProfile& profile, LabelJob& job);

/// Ejects the label with a form feed.
void EjectLabel(PrinterChannel& printer);

/// Asks whether to print the same label again, ejecting the label before the answer. Returns
/// true for "Y" or "y".
bool AskRepeat(Machine& m);

}  // namespace talven::disklabel
