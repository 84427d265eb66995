#pragma once

#include <cstddef>
#include <ostream>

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

}  // namespace talven::preview
