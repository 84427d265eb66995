#pragma once

#include "common/machine.h"

namespace talven::setup {

/// Asks for the name of a setup file, sends each of its first 140 lines to the printer as the
/// escape character and the line, and ends with the closing notice.
void RunSetup(Machine& m);

}  // namespace talven::setup
