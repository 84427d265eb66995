#pragma once

#include "common/machine.h"
#include "envelope/envelope_job.h"

namespace talven::envelope {

/// The options of the return-address menu, numbered as the menu shows them.
enum class MenuOption {
  kEnterAndSave = 1,
  kEnterOnly = 2,
  kUseFile = 3,
  kNoReturnAddress = 4,
  kQuit = 5,
};

/// The start-up: asks for the closing font, shows the return-address menu and takes the choice.
/// A value that is not exactly 1 to 5 beeps, explains, pauses and starts again from the closing
/// font question. Sets the job's closing font and menu choice.
MenuOption StartUp(Machine& m, EnvelopeJob& job);

/// How long the invalid-entry message stays before the start-up begins again.
inline constexpr int kInvalidEntryPauseMs = 3000;

}  // namespace talven::envelope
