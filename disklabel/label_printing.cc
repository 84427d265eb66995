#include "disklabel/label_printing.h"

#include <string>
#include <vector>

#include "common/printer_commands.h"
#include "disklabel/bottom_dialogues.h"
#include "disklabel/directory_listing.h"
#include "disklabel/label_report.h"
#include "disklabel/settings_file.h"

namespace talven::disklabel {
namespace {

constexpr int kListRows = 10;
// Dot columns of the four columns of the file list.
constexpr std::string_view kListColumnPositions[] = {"*p62X", "*p300X", "*p540X", "*p780X"};

void PrintTitle(PrinterChannel& printer, const LabelJob& job) {
  printer.Print({kEsc, "(s3B", kEsc, FontCommand(job.title_font)}, End::kNone);
  printer.Print({kEsc, RowCommand(NumberText(job.line1.row))}, End::kNone);
  printer.Print({kEsc, ColumnCommand(job.line1.column_text), job.line1.text});
  if (!job.one_line_title()) {
    printer.Print({kEsc, ColumnCommand(job.line2.column_text), kEsc,
                   RowCommand(NumberText(job.line2.row)), job.line2.text});
  }
  printer.Print({kEsc, "(0@"}, End::kNone);
}

void PrintSmallFontStart(PrinterChannel& printer, const BuildProfile& profile) {
  printer.Print(
      {kEsc, "(s20H", kEsc, "(s6V", kEsc, "&l10D", kEsc, profile.bottom_start_row_command},
      End::kNone);
}

// The right margin goes beyond the edge of the page so that no line of the bottom section wraps.
void OpenRightMargin(PrinterChannel& printer) {
  printer.Print({kEsc, "&a200M", kEsc, "*p1200X", " "});
}

void PrintFileList(PrinterChannel& printer, const BuildProfile& profile,
                   const DirectoryTables& tables) {
  OpenRightMargin(printer);
  for (int r = 1; r <= kListRows; ++r) {
    std::vector<Item> row;
    for (int c = 0; c < profile.list_columns(); ++c) {
      row.insert(row.end(), {kEsc, kListColumnPositions[c], tables.name(r + kListRows * c)});
    }
    printer.Print(row);
  }
}

void PrintTypedLines(PrinterChannel& printer, const BuildProfile& profile, const LabelJob& job) {
  if (profile.typed_text_layout == TypedTextLayout::kPositioned) {
    OpenRightMargin(printer);
    for (const std::string& line : job.typed_lines) printer.Print({kEsc, "*p63X", line});
  } else {
    for (const std::string& line : job.typed_lines) printer.Print({Tab{4}, line});
  }
}

void PrintFreeLines(Machine& m, const LabelJob& job) {
  m.printer.Print({kEsc, RowCommand(job.bottom_start_row), kEsc, FontCommand(job.bottom_font), kEsc,
                   LineSpacingCommand(job.bottom_line_spacing)},
                  End::kNone);
  WriteSettings(m.file, kBottomFontFile,
                {job.bottom_font, job.bottom_line_spacing, job.bottom_start_row});
  for (const std::string& line : job.free_lines) m.printer.Print({kEsc, "*p52X", line});
}

}  // namespace

void PrintLabelReadingAndSavingFiles(Machine& m, const BuildProfile& profile, LabelJob& job) {
  PrintTitle(m.printer, job);
  switch (BottomKindOf(job.bottom_choice)) {
    case BottomKind::kNothing:
      break;
    case BottomKind::kListingOrder:
      PrintSmallFontStart(m.printer, profile);
      ReadListingInOrder(m.file, job.directory);
      PrintFileList(m.printer, profile, job.directory);
      break;
    case BottomKind::kArrangedOrder:
      PrintSmallFontStart(m.printer, profile);
      PrintFileList(m.printer, profile, job.directory);
      break;
    case BottomKind::kTypedText:
      PrintSmallFontStart(m.printer, profile);
      PrintTypedLines(m.printer, profile, job);
      break;
    case BottomKind::kFreeFont:
      PrintFreeLines(m, job);
      break;
  }
  PrintReport(m.printer, job);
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
