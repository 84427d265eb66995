#pragma once

#include "common/console.h"
#include "envelope/envelope_job.h"

namespace talven::envelope {

/// Asks where and how the recipient address is printed (line 1 with its defaults, then lines 2
/// to 6 for as long as the user wants changes), then for the six recipient lines. Fills the
/// job's layouts and recipient lines.
void AskRecipient(Console& console, EnvelopeJob& job);

}  // namespace talven::envelope
