#include "rulers/dot_ruler.h"

#include <string>
#include <vector>

#include "common/number.h"
#include "common/printer_commands.h"

namespace talven::rulers {
namespace {

// The font-default value that selects the printer's default font, which carries the tick and
// the half blocks.
constexpr std::string_view kDefaultFont = "3";
constexpr std::string_view kTick = kDotRuler.tick;

// The framed title column, 300 to 385 dots across. Rows strictly between kColumnAbove and
// kColumnBelow hold its cells, except those strictly inside the gap.
constexpr std::string_view kColumnLeft = "300";
constexpr std::string_view kColumnRight = "385";
constexpr int kColumnAbove = 499;
constexpr int kColumnBelow = 2350;
constexpr int kGapAbove = 1350;
constexpr int kGapBelow = 1600;

struct TitleLetter {
  int row;
  std::string_view letter;
};

// Read downwards: DOT RULER, the gap, by KEL.
constexpr TitleLetter kTitleLetters[] = {
    {500, "D"},  {600, "O"},  {700, "T"},  {900, "R"},  {1000, "U"}, {1100, "L"}, {1200, "E"},
    {1300, "R"}, {1600, "b"}, {1700, "y"}, {1900, "K"}, {2100, "E"}, {2300, "L"},
};

// The label of row 0 stands at 80 dots across on the tick's own line, without the 6-dot drop.
constexpr std::string_view kZeroLabelStart = "6";
constexpr std::string_view kZeroLabelAt = "80";
constexpr std::string_view kZeroLabel = "0";

// What follows a row's first tick.
enum class RowEnd {
  kOpen,       // nothing: the next row's line end closes the line
  kZeroLabel,  // the label of row 0
  kLineEnd,
  kTitleCell,  // a title cell within the title column, otherwise nothing
  kLabel,      // the label, the title line of its row, a title cell within the title column
};

struct RowRule {
  int past_hundred;  // the row's dots past a whole hundred
  bool long_tick;
  RowEnd end;
};

constexpr RowRule kZeroRow = {0, true, RowEnd::kZeroLabel};
constexpr RowRule kRowRules[] = {
    {0, true, RowEnd::kLabel},       {50, true, RowEnd::kLineEnd},
    {20, false, RowEnd::kTitleCell}, {40, false, RowEnd::kTitleCell},
    {60, false, RowEnd::kTitleCell}, {80, false, RowEnd::kTitleCell},
};
constexpr RowRule kShortTickRow = {-1, false, RowEnd::kOpen};

const RowRule& RuleFor(int row) {
  if (row == 0) return kZeroRow;
  for (const RowRule& rule : kRowRules) {
    if (rule.past_hundred == row % 100) return rule;
  }
  return kShortTickRow;
}

std::string_view LetterFor(int row) {
  for (const TitleLetter& title : kTitleLetters) {
    if (title.row == row) return title.letter;
  }
  return "";
}

bool InTitleColumn(int row) { return kColumnAbove < row && row < kColumnBelow; }
bool InGap(int row) { return kGapAbove < row && row < kGapBelow; }

void Append(std::vector<Item>& items, const std::vector<Item>& more) {
  items.insert(items.end(), more.begin(), more.end());
}

class DotRulerPrinter {
 public:
  DotRulerPrinter(PrinterChannel& printer, std::string_view favourite_font) : printer_(printer) {
    if (!favourite_font.empty()) {
      favourite_font_ = {kEsc, FontCommand(favourite_font)};
    }
  }

  void PrintRow(int row) {
    printer_.Print({kEsc, FontDefaultCommand(kDefaultFont)});
    PrintTick(printer_, kDotRuler, row);
    const RowRule& rule = RuleFor(row);
    if (rule.long_tick) printer_.Print({kTick}, End::kNone);
    switch (rule.end) {
      case RowEnd::kOpen:
        return;
      case RowEnd::kZeroLabel:
        PrintZeroLabel();
        return;
      case RowEnd::kLineEnd:
        printer_.Print();
        return;
      case RowEnd::kTitleCell:
        if (InTitleColumn(row)) PrintTitleCell(row);
        return;
      case RowEnd::kLabel:
        PrintRowLabel(printer_, kDotRuler, row, favourite_font_);
        if (row == kDotRuler.title.row) PrintTitleLine(printer_, kDotRuler.title);
        if (InTitleColumn(row)) PrintTitleCell(row);
        return;
    }
  }

 private:
  void PrintZeroLabel() {
    std::vector<Item> label{kEsc, ColumnCommand(kZeroLabelStart)};
    Append(label, favourite_font_);
    Append(label, {kEsc, ColumnCommand(kZeroLabelAt), kZeroLabel});
    printer_.Print(label);
  }

  // One line of the framed column: its left side, the row's letter (if it has one) in the
  // favourite font, its right side.
  void PrintTitleCell(int row) {
    if (InGap(row)) return;
    std::vector<Item> cell{
        kEsc, ColumnCommand(kColumnLeft), kEsc,          FontDefaultCommand(kDefaultFont),
        kEsc, ColumnCommand(kColumnLeft), kLeftHalfBlock};
    Append(cell, favourite_font_);
    cell.push_back(LetterFor(row));
    Append(cell, {kEsc, FontDefaultCommand(kDefaultFont), kEsc, ColumnCommand(kColumnRight),
                  kRightHalfBlock});
    printer_.Print(cell);
  }

  PrinterChannel& printer_;
  std::vector<Item> favourite_font_;  // the selection of the favourite font, or nothing
};

}  // namespace

void PrintDotRuler(PrinterChannel& printer, std::string_view favourite_font) {
  DotRulerPrinter ruler(printer, favourite_font);
  for (int row : Rows(kDotRuler)) ruler.PrintRow(row);
}

}  // namespace talven::rulers
