#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "render/font_map.h"
#include "render/pcl_interpreter.h"
#include "tools/preview/preview_options.h"

namespace talven::preview {

/// The largest input that is read, in bytes: far above any real print job, and a bound for a
/// file that never ends (a device, a growing file).
constexpr size_t kMostInputBytes = size_t{256} << 20;

/// Renders the input file as the options say and writes the summary (one line per page, then
/// the unknown font IDs) or an error message to `log`. The input is a regular file or a pipe
/// (standard input as /dev/stdin) of at most kMostInputBytes; the font map a regular file of at
/// most render::kMostFontMapBytes. Returns the exit status: 0 done, 1 a file could not be read
/// or written.
int RunPreview(const PreviewOptions& options, std::ostream& log);

/// Reads the input stream and the font map that the options name into `stream` and `fonts`.
/// Returns 0, or 1 with a message in `log` when a file cannot be read or the stream is one that
/// no DeskJet-class printer reads.
int ReadPreviewInput(const PreviewOptions& options, std::string& stream, render::FontMap& fonts,
                     std::ostream& log);

/// The summary line of page `number` (from 1).
std::string PageLine(size_t number, const render::PageSummary& page);

/// Writes the summary of a run of `interpreter` with `options` (whose pages went to `files`,
/// none when shown) to `log`. Returns the exit status: 1 when the run stopped at
/// `options.max_pages`, else 0.
int WriteSummary(const render::PclInterpreter& interpreter, const std::vector<std::string>& files,
                 const PreviewOptions& options, std::ostream& log);

}  // namespace talven::preview
