#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "render/pcl_event.h"

namespace talven::render {

/// Splits a printer byte stream into text runs and escape sequences, the way a DeskJet-class
/// printer reads it. Accepts any input: malformed sequences are dropped or read as text, never
/// an error. Calls `sink` once per event, in stream order.
/// Job control and other languages: after the universal exit (ESC %-12345X) the job-control
/// lines ("@PJL ...") that follow are the command's `data`; an HP-GL/2 block (ESC %#B up to
/// ESC %#A) is the `data` of its entry command. Neither reaches the page as text.
void ParsePcl(std::string_view stream, const std::function<void(PclEvent&&)>& sink);

/// Whether the stream is PCL XL (at its start or after a universal exit, behind any
/// job-control lines, it has the PCL XL header line), which a DeskJet-class printer does not
/// read.
bool IsPclXlStream(std::string_view stream);

/// The same, collected into a vector.
std::vector<PclEvent> ParsePcl(std::string_view stream);

}  // namespace talven::render
