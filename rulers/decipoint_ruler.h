#pragma once

#include "common/printer_channel.h"
#include "common/printer_commands.h"
#include "rulers/ruler.h"

namespace talven::rulers {

/// The decipoint ruler: a row every 50 decipoints from 100 to 7300, ticks of "_", labels 60
/// decipoints below their tick, and the title line below row 3600, at the middle of the page.
inline constexpr Ruler kDecipointRuler = {
    .first_row = 100,
    .last_row = 7300,
    .row_step = 50,
    .position = DecipointRowCommand,
    .tick = "_",
    .label_drop = 60,
    .title = {.row = 3600,
              .position = DecipointRowCommand,
              .at = "3700",
              .text = "                    DECIPOINT RULER IN 50 DECIPOINT INCREMENTS"},
};

/// Prints every row of the decipoint ruler in the font the printer has selected. Nothing is sent
/// before the first row or after the last.
void PrintDecipointRuler(PrinterChannel& printer);

}  // namespace talven::rulers
