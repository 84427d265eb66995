#pragma once

#include <array>
#include <string>

#include "common/number.h"

namespace talven::envelope {

/// The return address: its font ID and four lines, as typed or as read from RETADD. An empty
/// line is a valid line and prints as an empty line.
struct ReturnAddress {
  static constexpr int kLines = 4;
  std::string font_id;
  std::array<std::string, kLines> lines;
};

/// The printer settings of one recipient line, each a text sent verbatim inside its command.
/// An empty field sends no command (lines per inch, font) or takes the line before's value
/// (dots right); dots down is used for line 1 only.
struct LineLayout {
  std::string dots_down;
  std::string lines_per_inch;
  std::string dots_right;
  std::string font;
};

/// Everything one run of the envelope printer works with; every text starts empty.
struct EnvelopeJob {
  static constexpr int kRecipientLines = 6;
  std::string closing_font;  ///< the font ID left selected when the program ends
  Number menu_choice = 0;
  ReturnAddress return_address;
  std::array<LineLayout, kRecipientLines> layouts;
  std::array<std::string, kRecipientLines> recipient_lines;
};

}  // namespace talven::envelope
