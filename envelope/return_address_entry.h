#pragma once

#include "common/console.h"
#include "envelope/envelope_job.h"

namespace talven::envelope {

/// Clears the screen and takes a return address from the keyboard: its font ID (a text prompted
/// entry), then all four lines (line entries, taken whole).
ReturnAddress EnterReturnAddress(Console& console);

/// Tells the user that the address could not be kept in RETADD and waits for the Enter key.
void ShowReturnAddressNotSaved(Console& console);

}  // namespace talven::envelope
