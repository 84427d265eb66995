#pragma once

#include "common/console.h"
#include "disklabel/build_profile.h"
#include "disklabel/label_job.h"

namespace talven::disklabel {

/// Asks the line count, the horizontal and vertical moves and the title texts of a new label,
/// and computes the rows and columns of its title lines. The moves start at 0 every time.
void RunTitleDialogue(Console& console, const BuildProfile& profile, LabelJob& job);

}  // namespace talven::disklabel
