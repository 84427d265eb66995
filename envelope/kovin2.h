#pragma once

#include "common/machine.h"

namespace talven::envelope {

/// The envelope printer: asks for the closing font and the return address (typed, kept in
/// RETADD, or none), then for the recipient address and its settings, prints the envelope as
/// often as asked, leaves the closing font selected and shows the closing notice.
void RunKovin2(Machine& m);

}  // namespace talven::envelope
