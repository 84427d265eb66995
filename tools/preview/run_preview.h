#pragma once

#include <ostream>

#include "tools/preview/preview_options.h"

namespace talven::preview {

/// Renders the input file as the options say and writes the summary (one line per page, then
/// the unknown font IDs) or an error message to `log`. Returns the exit status: 0 done, 1 a
/// file could not be read or written.
int RunPreview(const PreviewOptions& options, std::ostream& log);

}  // namespace talven::preview
