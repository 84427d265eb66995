#pragma once

#include "common/printer_channel.h"
#include "disklabel/label_job.h"

namespace talven::disklabel {

/// Selects the exit font again and prints, below the label, the positions and moves it used:
/// the typed-text form for a choice-4 label, the full form (vertical moves, choice-5 settings)
/// for every other label.
void PrintReport(PrinterChannel& printer, const LabelJob& job);

}  // namespace talven::disklabel
