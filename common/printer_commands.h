#pragma once

#include <string>
#include <string_view>

namespace talven {

// The printer's command forms, in one place. A command is sent as two items, the escape
// character and the command text, so that the channel's 80-column rule moves the command text
// as a whole. A parameter is inserted as it stands: a font ID or a spacing as typed, or a number
// text with its sign position.

/// The escape character, sent as an item of its own in front of every printer command.
inline constexpr std::string_view kEsc = "\x1b";

/// Ejects the page.
inline constexpr std::string_view kFormFeed = "\f";

/// The half-block characters of the printer's character set that frames and rulers draw with.
inline constexpr std::string_view kLeftHalfBlock = "\xDD";
inline constexpr std::string_view kRightHalfBlock = "\xDE";
inline constexpr std::string_view kUpperHalfBlock = "\xDF";
inline constexpr std::string_view kLowerHalfBlock = "\xDC";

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
