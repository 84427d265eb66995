#pragma once

#include <optional>

#include "common/text_file.h"
#include "envelope/envelope_job.h"

namespace talven::envelope {

/// The file that keeps one return address: five quoted records, the font ID and lines 1 to 4.
inline constexpr std::string_view kRetaddName = "RETADD";

/// Whether every text of `address` reads back unchanged from its quoted record (no double
/// quote, at most 254 characters).
bool CanStoreInRetadd(const ReturnAddress& address);

/// Replaces RETADD with the five records of `address`; the old file stays until the new one is
/// complete. A file error is not trapped.
void WriteRetadd(TextFile& file, const ReturnAddress& address);

/// Reads the five records of RETADD under error trapping: nothing when the file is missing,
/// holds fewer than five records, or any other file error stops the reading.
std::optional<ReturnAddress> ReadRetadd(TextFile& file);

}  // namespace talven::envelope
