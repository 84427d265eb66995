#pragma once

#include <string_view>

#include "common/printer_channel.h"
#include "common/printer_commands.h"
#include "rulers/ruler.h"

namespace talven::rulers {

/// The dot ruler: a row every 10 dots from 0 to 2900, ticks of byte 196, labels 6 dots below
/// their tick, and a line of text beside the label of row 1500.
inline constexpr Ruler kDotRuler = {
    .first_row = 0,
    .last_row = 2900,
    .row_step = 10,
    .position = RowCommand,
    .tick = "\xC4",
    .label_drop = 6,
    .title = {.row = 1500,
              .position = ColumnCommand,
              .at = "600",
              .text = "Dot Ruler in increments of 10 dots."},
};

/// Prints every row of the dot ruler: ticks and frames in the printer's default font, the
/// numbers and the title letters in the soft font `favourite_font` (an empty text leaves them in
/// the default font). Nothing is sent after the last row.
void PrintDotRuler(PrinterChannel& printer, std::string_view favourite_font);

}  // namespace talven::rulers
