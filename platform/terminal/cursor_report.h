#pragma once

#include <string>

namespace talven::terminal {

/// The question that makes a terminal report its cursor position (DSR).
inline constexpr const char* kAskCursorPosition = "\x1b[6n";

/// Finds the terminal's answer to kAskCursorPosition (ESC [ row ; column R) in `bytes`, takes it
/// out and gives the position counted from 0. Keys typed before or after it stay in `bytes`.
bool TakeCursorReport(std::string& bytes, int* row, int* column);

}  // namespace talven::terminal
