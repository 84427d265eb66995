#pragma once

#include "common/machine.h"
#include "disklabel/label_job.h"

namespace talven::disklabel {

/// Reads the title font and the exit font from FNUM, shows them and offers to change or quit;
/// asks both fonts and writes FNUM when the file could not be read or the user wants a change.
/// Returns false when the user quits.
bool RunStartUp(Machine& m, LabelJob& job);

}  // namespace talven::disklabel
