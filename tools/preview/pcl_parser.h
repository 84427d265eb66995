#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "pcl_event.h"

namespace talven::preview {

/// Splits a printer byte stream into text runs and escape sequences, the way a DeskJet-class
/// printer reads it. Accepts any input: malformed sequences are dropped or read as text, never
/// an error. Calls `sink` once per event, in stream order.
void ParsePcl(std::string_view stream, const std::function<void(PclEvent&&)>& sink);

/// The same, collected into a vector.
std::vector<PclEvent> ParsePcl(std::string_view stream);

}  // namespace talven::preview
