#pragma once

#include <string>
#include <string_view>

namespace talven {

// The printer's command forms, in one place. A command is sent as two items, the escape
// character and the command text, so that the channel's 80-column rule moves the command text
// as a whole. A parameter is inserted as it stands: a font ID or a spacing as typed, or a number
// text with its sign position. Programs build every command text with these functions and never
// join command texts themselves.

/// The escape character, sent as an item of its own in front of every printer command.
inline constexpr std::string_view kEsc = "\x1b";

/// Ejects the page.
inline constexpr std::string_view kFormFeed = "\f";

/// The half-block characters of the printer's character set that frames and rulers draw with.
inline constexpr std::string_view kLeftHalfBlock = "\xDD";
inline constexpr std::string_view kRightHalfBlock = "\xDE";
inline constexpr std::string_view kUpperHalfBlock = "\xDF";
inline constexpr std::string_view kLowerHalfBlock = "\xDC";

/// A parameterized command: its prefix (the characters after the escape character), the
/// parameter as it stands and its final letter. The command sender composes the commands of its
/// table with it; every other program uses the named forms below.
inline std::string ParameterizedCommand(std::string_view prefix, std::string_view parameter,
                                        std::string_view final_letter) {
  std::string command(prefix);
  command += parameter;
  command += final_letter;
  return command;
}

/// The soft font with that font ID as primary font: "(" ID "X".
inline std::string FontCommand(std::string_view font) {
  return ParameterizedCommand("(", font, "X");
}

/// The primary font reset by that value ("3" the default font, "0" the default symbol set):
/// "(" value "@".
inline std::string FontDefaultCommand(std::string_view value) {
  return ParameterizedCommand("(", value, "@");
}

/// That primary pitch in characters per inch: "(s" pitch "H".
inline std::string PitchCommand(std::string_view characters_per_inch) {
  return ParameterizedCommand("(s", characters_per_inch, "H");
}

/// That primary height in points: "(s" height "V".
inline std::string HeightCommand(std::string_view points) {
  return ParameterizedCommand("(s", points, "V");
}

/// That primary stroke weight (0 medium, 3 bold): "(s" weight "B".
inline std::string StrokeWeightCommand(std::string_view weight) {
  return ParameterizedCommand("(s", weight, "B");
}

/// The cursor to that dot row: "*p" row "Y".
inline std::string RowCommand(std::string_view row) { return ParameterizedCommand("*p", row, "Y"); }

/// The cursor to that dot column: "*p" column "X".
inline std::string ColumnCommand(std::string_view column) {
  return ParameterizedCommand("*p", column, "X");
}

/// The cursor to that many decipoints below the top margin: "&a" decipoints "V".
inline std::string DecipointRowCommand(std::string_view decipoints) {
  return ParameterizedCommand("&a", decipoints, "V");
}

/// The right margin at that column: "&a" column "M".
inline std::string RightMarginCommand(std::string_view column) {
  return ParameterizedCommand("&a", column, "M");
}

/// That many lines per inch: "&l" lines "D".
inline std::string LineSpacingCommand(std::string_view lines_per_inch) {
  return ParameterizedCommand("&l", lines_per_inch, "D");
}

/// The top margin at that many lines: "&l" lines "E".
inline std::string TopMarginCommand(std::string_view lines) {
  return ParameterizedCommand("&l", lines, "E");
}

/// Perforation skip off ("0") or on ("1"): "&l" value "L".
inline std::string PerforationSkipCommand(std::string_view value) {
  return ParameterizedCommand("&l", value, "L");
}

}  // namespace talven
