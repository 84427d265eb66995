#pragma once

#include <string>
#include <string_view>

namespace talven {

// The command texts that follow the escape character, with a parameter inserted as it stands:
// a font or a spacing as typed, or a number text with its sign position. Each is sent as one
// item after the escape character, so that the channel moves the command text as a whole.

/// The soft font with that font ID as primary font.
inline std::string FontCommand(std::string_view font) { return "(" + std::string(font) + "X"; }

/// The cursor to that dot row.
inline std::string RowCommand(std::string_view row) { return "*p" + std::string(row) + "Y"; }

/// The cursor to that dot column.
inline std::string ColumnCommand(std::string_view column) {
  return "*p" + std::string(column) + "X";
}

/// That many lines per inch.
inline std::string LineSpacingCommand(std::string_view lines_per_inch) {
  return "&l" + std::string(lines_per_inch) + "D";
}

}  // namespace talven
