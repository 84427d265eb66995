#pragma once

namespace talven::files {

/// The suite's error number for a system error of a file operation. `in_path` tells a missing
/// directory on the way (76) from a missing file (53).
int FileErrorNumber(int errno_value, bool in_path = false);

/// What a file error number of the suite means, in words, for a message that is not the error
/// report (e.g. "access denied" for 75).
const char* FileErrorText(int error_number);

}  // namespace talven::files
