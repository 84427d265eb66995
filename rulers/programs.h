#pragma once

#include "common/machine.h"

namespace talven::rulers {

/// Asks for the soft font of the numbers and the font to leave selected, prints the dot ruler,
/// ejects the page with that font selected and shows the closing notice.
void RunMirela(Machine& m);

/// Prints the decipoint ruler at once, ejects the page with a top margin of 3 lines and shows
/// the closing notice; it asks nothing.
void RunMirelo(Machine& m);

}  // namespace talven::rulers
