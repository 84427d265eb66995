#pragma once

#include "common/machine.h"
#include "disklabel/build_profile.h"
#include "disklabel/label_job.h"

namespace talven::disklabel {

/// Prints the title of the label and the commands that open its bottom section: the small-font
/// start of choices 2, 3 and 4, or the start row, font and line spacing of choice 5. No line end.
void PrintTitleAndBottomStart(PrinterChannel& printer, const BuildProfile& profile,
                              const LabelJob& job);

/// Prints the rest of the label after PrintTitleAndBottomStart: the lines of the bottom section
/// (for choices 2 and 3 the name table as it stands) and the report. The page is not ejected.
void PrintBottomLinesAndReport(PrinterChannel& printer, const BuildProfile& profile,
                               const LabelJob& job);

/// Ejects the label with a form feed.
void EjectLabel(PrinterChannel& printer);

/// Shows the repeat question, ejects the label, and asks whether to print the same label again.
/// Returns true for "Y" or "y".
bool EjectAndAskRepeat(Machine& m);

}  // namespace talven::disklabel
