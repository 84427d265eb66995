#pragma once

#include <string>
#include <vector>

#include "common/item.h"
#include "common/printer_channel.h"
#include "envelope/envelope_job.h"

namespace talven::envelope {

/// The items of the return-address block's first printer line: perforation skip off, the top
/// margin, the font, 6 lines per inch, bold, then return line 1. Sent in full even when empty.
std::vector<Item> ReturnBlockItems(const ReturnAddress& address);

/// The items of recipient line 1: its font (if any), line spacing, both positions, its text.
std::vector<Item> FirstRecipientItems(const LineLayout& layout, const std::string& text);

/// The items of a recipient line 2 to 6: its font and line spacing (each only if given), the
/// horizontal position (always), its text. No vertical position: it follows the line before.
std::vector<Item> LaterRecipientItems(const LineLayout& layout, const std::string& text);

/// Sends one envelope: the return-address block, the six recipient lines and a form feed with
/// no line end after it. An empty dots right of lines 2 to 6 is filled from the line before and
/// keeps that value for later runs.
void PrintEnvelope(PrinterChannel& printer, EnvelopeJob& job);

}  // namespace talven::envelope
