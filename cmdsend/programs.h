#pragma once

#include "common/machine.h"

namespace talven::cmdsend {

/// Sends one printer command per cycle, chosen by its number: parameter commands are composed
/// from a typed value, every other number sends its entry of the list file MERLOX. An empty
/// number ends the program with the closing notice.
void RunTarrin(Machine& m);

}  // namespace talven::cmdsend
