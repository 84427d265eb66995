#include "rulers/ruler.h"

#include "common/printer_commands.h"

namespace talven::rulers {

std::vector<int> Rows(const Ruler& ruler) {
  std::vector<int> rows;
  for (int row = ruler.first_row; row <= ruler.last_row; row += ruler.row_step) rows.push_back(row);
  return rows;
}

std::string RowPosition(const Ruler& ruler, Number value) {
  return ruler.position(NumberText(value));
}

void PrintTick(PrinterChannel& printer, const Ruler& ruler, int row) {
  printer.Print({kEsc, RowPosition(ruler, static_cast<Number>(row)), ruler.tick}, End::kNone);
}

void PrintRowLabel(PrinterChannel& printer, const Ruler& ruler, int row,
                   const std::vector<Item>& font) {
  std::vector<Item> label{kEsc, RowPosition(ruler, static_cast<Number>(row + ruler.label_drop))};
  label.insert(label.end(), font.begin(), font.end());
  label.push_back(Num{static_cast<Number>(row)});
  printer.Print(label);
}

void PrintTitleLine(PrinterChannel& printer, const TitleLine& line) {
  printer.Print({kEsc, line.position(line.at), line.text});
}

void EjectPage(PrinterChannel& printer, std::string_view command) {
  printer.Print({kFormFeed, kEsc, command});
}

}  // namespace talven::rulers
