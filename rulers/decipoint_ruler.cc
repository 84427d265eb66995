#include "rulers/decipoint_ruler.h"

#include <string>

#include "common/number.h"
#include "common/text_ops.h"

namespace talven::rulers {
namespace {

// What a row carries after its first tick.
struct Mark {
  bool long_tick;
  int line_ends;
  bool labelled;  // the label and its line end, then the title line of its row
};

constexpr Mark kFirstMark = {true, 2, false};
constexpr Mark kShortMark = {false, 1, false};
constexpr Mark kLongMark = {true, 1, false};
constexpr Mark kLabelledMark = {true, 0, true};

constexpr int kFirstLabelledRow = 200;

// The digits are read from the row text, which always has a sign position and at least three
// digits here.
bool TensDigitIsFive(const std::string& row_text) {
  return Mid(row_text, static_cast<Number>(row_text.size()) - 1, 1) == "5";
}

bool HundredsDigitIsOdd(const std::string& row_text) {
  const Number hundreds = ReadNumber(Mid(row_text, static_cast<Number>(row_text.size()) - 2, 1));
  return RoundToInt(hundreds) % 2 == 1;
}

const Mark& MarkOf(int row) {
  const std::string row_text = NumberText(static_cast<Number>(row));
  if (row == kDecipointRuler.first_row) return kFirstMark;
  if (row < kFirstLabelledRow) return kShortMark;
  if (TensDigitIsFive(row_text)) return kShortMark;
  if (HundredsDigitIsOdd(row_text)) return kLongMark;
  return kLabelledMark;
}

void PrintRow(PrinterChannel& printer, int row) {
  const Mark& mark = MarkOf(row);
  PrintTick(printer, kDecipointRuler, row);
  if (mark.long_tick) printer.Print({kDecipointRuler.tick}, End::kNone);
  for (int i = 0; i < mark.line_ends; ++i) printer.Print();
  if (!mark.labelled) return;
  PrintRowLabel(printer, kDecipointRuler, row);
  if (row == kDecipointRuler.title.row) PrintTitleLine(printer, kDecipointRuler.title);
}

}  // namespace

void PrintDecipointRuler(PrinterChannel& printer) {
  for (int row : Rows(kDecipointRuler)) PrintRow(printer, row);
}

}  // namespace talven::rulers
