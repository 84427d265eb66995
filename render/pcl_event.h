#pragma once

#include <string>
#include <variant>

namespace talven::render {

/// Bytes outside escape sequences: printable characters and control codes, in stream order.
struct TextRun {
  std::string bytes;
  bool operator==(const TextRun&) const = default;
};

/// A two-character escape sequence, ESC followed by `code` (0x30..0x7E), such as ESC E.
struct TwoCharEscape {
  char code = 0;
  bool operator==(const TwoCharEscape&) const = default;
};

/// One executed command of a parameterized sequence: ESC parameter [group] value terminator.
/// A combined sequence (ESC &l6d3E) yields one command per terminator.
struct PclCommand {
  char parameter = 0;         ///< 0x21..0x2F, such as '&', '*', '(' or ')'
  char group = 0;             ///< 0x60..0x7E, or 0 when the sequence has none (ESC ( 3 @)
  char terminator = 0;        ///< always upper case: ESC &l6d3E gives 'D' then 'E'
  double value = 0;           ///< signed value; 0 when the field is empty
  bool signed_value = false;  ///< a '+' or '-' was given: a move relative to now
  std::string data;           ///< the bytes that follow ...W and &p#X
  bool operator==(const PclCommand&) const = default;
};

using PclEvent = std::variant<TextRun, TwoCharEscape, PclCommand>;

}  // namespace talven::render
