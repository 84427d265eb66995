#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/item.h"
#include "common/number.h"
#include "common/printer_channel.h"

namespace talven::rulers {

/// A line of text sent after one row of a ruler, at a position of its own.
struct TitleLine {
  int row;  ///< the row after which the line is sent
  /// The command form and value of the position that goes before it.
  std::string (*position)(std::string_view);
  std::string_view at;
  std::string_view text;
};

/// What a ruler down the left edge of a page is made of: its rows, the vertical position command
/// of its unit, its tick, how far below its tick a label sits, and its title line.
struct Ruler {
  int first_row;  ///< rows run from first_row to last_row in steps of row_step, each row's
  int last_row;   ///< value being its vertical position in the ruler's unit
  int row_step;
  /// The vertical position command of the ruler's unit, given a number text.
  std::string (*position)(std::string_view);
  std::string_view tick;
  int label_drop;
  TitleLine title;
};

/// The values of a ruler's rows, top to bottom.
std::vector<int> Rows(const Ruler& ruler);

/// The command text that moves to `value` in the ruler's unit, with the number text of the value,
/// leading blank included: "*p 130Y".
std::string RowPosition(const Ruler& ruler, Number value);

/// The escape character and the position of `row`, then the tick; no line end.
void PrintTick(PrinterChannel& printer, const Ruler& ruler, int row);

/// The label of `row`: the escape character and the position `label_drop` below the row, then
/// `font` (the items of a font selection, or none), the row as a number item and a line end.
void PrintRowLabel(PrinterChannel& printer, const Ruler& ruler, int row,
                   const std::vector<Item>& font = {});

/// The escape character, the title line's position command and its text, then a line end.
void PrintTitleLine(PrinterChannel& printer, const TitleLine& line);

/// Ejects the page with a form feed, then sends the escape character, `command` and a line end,
/// so that the next page starts with that command in force.
void EjectPage(PrinterChannel& printer, std::string_view command);

}  // namespace talven::rulers
