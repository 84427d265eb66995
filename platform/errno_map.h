#pragma once

namespace talven {

/// The suite's error number for a system error of a file operation. `in_path` tells a missing
/// directory on the way (76) from a missing file (53).
int FileErrorNumber(int errno_value, bool in_path = false);

}  // namespace talven
