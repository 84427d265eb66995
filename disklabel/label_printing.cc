#include "disklabel/label_printing.h"

#include <string>
#include <vector>

#include "common/printer_commands.h"
#include "disklabel/bottom_dialogues.h"
#include "disklabel/label_report.h"

namespace talven::disklabel {
namespace {

constexpr int kListRows = 10;
// Dot columns of the four columns of the file list.
constexpr std::string_view kListColumns[] = {"62", "300", "540", "780"};
constexpr std::string_view kTypedLineColumn = "63";
constexpr std::string_view kFreeLineColumn = "52";

void PrintTitle(PrinterChannel& printer, const LabelJob& job) {
  printer.Print({kEsc, StrokeWeightCommand("3"), kEsc, FontCommand(job.title_font)}, End::kNone);
  printer.Print({kEsc, RowCommand(NumberText(job.line1.row))}, End::kNone);
  printer.Print({kEsc, ColumnCommand(job.line1.column_text), job.line1.text});
  if (!job.one_line_title()) {
    printer.Print({kEsc, ColumnCommand(job.line2.column_text), kEsc,
                   RowCommand(NumberText(job.line2.row)), job.line2.text});
  }
  printer.Print({kEsc, FontDefaultCommand("0")}, End::kNone);
}

void PrintSmallFontStart(PrinterChannel& printer, const BuildProfile& profile) {
  printer.Print({kEsc, PitchCommand("20"), kEsc, HeightCommand("6"), kEsc, LineSpacingCommand("10"),
                 kEsc, RowCommand(profile.small_font_row)},
                End::kNone);
}

void PrintFreeFontStart(PrinterChannel& printer, const LabelJob& job) {
  printer.Print({kEsc, RowCommand(job.bottom_start_row), kEsc, FontCommand(job.bottom_font), kEsc,
                 LineSpacingCommand(job.bottom_line_spacing)},
                End::kNone);
}

// The right margin goes beyond the edge of the page so that no line of the bottom section wraps.
void OpenRightMargin(PrinterChannel& printer) {
  printer.Print({kEsc, RightMarginCommand("200"), kEsc, ColumnCommand("1200"), " "});
}

void PrintFileList(PrinterChannel& printer, const BuildProfile& profile,
                   const DirectoryTables& tables) {
  OpenRightMargin(printer);
  for (int r = 1; r <= kListRows; ++r) {
    std::vector<Item> row;
    for (int c = 0; c < profile.list_columns(); ++c) {
      row.insert(row.end(), {kEsc, ColumnCommand(kListColumns[c]), tables.name(r + kListRows * c)});
    }
    printer.Print(row);
  }
}

void PrintTypedLines(PrinterChannel& printer, const BuildProfile& profile, const LabelJob& job) {
  if (profile.typed_text_layout == TypedTextLayout::kPositioned) {
    OpenRightMargin(printer);
    for (const std::string& line : job.typed_lines) {
      printer.Print({kEsc, ColumnCommand(kTypedLineColumn), line});
    }
  } else {
    for (const std::string& line : job.typed_lines) printer.Print({Tab{4}, line});
  }
}

void PrintFreeLines(PrinterChannel& printer, const LabelJob& job) {
  for (const std::string& line : job.free_lines) {
    printer.Print({kEsc, ColumnCommand(kFreeLineColumn), line});
  }
}

}  // namespace

void PrintTitleAndBottomStart(PrinterChannel& printer, const BuildProfile& profile,
                              const LabelJob& job) {
  PrintTitle(printer, job);
  switch (BottomKindOf(job.bottom_choice)) {
    case BottomKind::kNothing:
      break;
    case BottomKind::kListingOrder:
    case BottomKind::kArrangedOrder:
    case BottomKind::kTypedText:
      PrintSmallFontStart(printer, profile);
      break;
    case BottomKind::kFreeFont:
      PrintFreeFontStart(printer, job);
      break;
  }
}

void PrintBottomLinesAndReport(PrinterChannel& printer, const BuildProfile& profile,
                               const LabelJob& job) {
  switch (BottomKindOf(job.bottom_choice)) {
    case BottomKind::kNothing:
      break;
    case BottomKind::kListingOrder:
    case BottomKind::kArrangedOrder:
      PrintFileList(printer, profile, job.directory);
      break;
    case BottomKind::kTypedText:
      PrintTypedLines(printer, profile, job);
      break;
    case BottomKind::kFreeFont:
      PrintFreeLines(printer, job);
      break;
  }
  PrintReport(printer, job);
}

void EjectLabel(PrinterChannel& printer) { printer.Print({kFormFeed}, End::kNone); }

bool EjectAndAskRepeat(Machine& m) {
  Console& console = m.console;
  console.Print();
  console.Print({"If you want to print another exactly like this one, enter a Y. Just"});
  console.Print({"use the enter key with no entry to start over."});
  console.Print();
  EjectLabel(m.printer);
  std::string answer = console.InputText("WHAT ENTRY ");
  return answer == "Y" || answer == "y";
}

}  // namespace talven::disklabel
