#pragma once

#include <ostream>

#include "tools/preview/preview_options.h"

namespace talven::preview {

/// Draws the input's pages in the terminal (keys from `in_fd`, pictures to `out_fd`), sized to the
/// window, one at a time, with each page's summary lines under it; then, the terminal given
/// back, writes the summary to `log` as a run that writes files does. Returns the exit status
/// (0 done, also when q ended it; 1 a file could not be read, or the page limit was reached), or
/// 128 plus the number of the stop signal that ended it.
int ShowPreview(const PreviewOptions& options, int in_fd, int out_fd, std::ostream& log);

}  // namespace talven::preview
