#pragma once

#include <string_view>

#include "common/console.h"

namespace talven {

/// Clears the screen and shows the closing notice with the program's name; the cursor is left
/// at the start of line 21.
void ShowClosingNotice(Console& console, std::string_view program_name);

}  // namespace talven
