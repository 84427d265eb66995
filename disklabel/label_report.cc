#include "disklabel/label_report.h"

#include <string>
#include <string_view>

#include "common/printer_commands.h"

namespace talven::disklabel {
namespace {

/// Where the report of one kind of label stands and how it words the start of the lines.
struct ReportLayout {
  std::string (*line1_moves_command)(std::string_view);  // the position form of the next field
  std::string_view line1_moves_position;
  std::string_view started_row;
  std::string_view line1_started;
  std::string_view line2_started;
  std::string_view line2_dots;
  bool lists_vertical_moves;
};

constexpr ReportLayout kLabelReport = {
    RowCommand,
    "1500",
    "1917",
    "AFTER THE CHANGES ABOVE WERE USED, LINE 1 WAS STARTED",
    "AFTER THE CHANGES ABOVE WERE USED, LINE 2 WAS STARTED",
    " DOTS",
    true,
};

constexpr ReportLayout kTypedTextReport = {
    DecipointRowCommand,
    "3600",
    "1750",
    "AFTER THE CHANGES ABOVE WERE USED, LINE 1 WAS MOVED",
    "AFTER THE CHANGES ABOVE WERE USED, LINE 2 WAS MOVED",
    " DOTS TO THE",
    false,
};

/// The wording of the horizontal-move lines of one title line.
struct MoveWording {
  std::string_view moved;
  std::string_view to_the_right;
  std::string_view to_the_left;
};

constexpr MoveWording kLine1Moved = {"LINE 1 WAS MOVED", " DOTS TO THE RIGHT.",
                                     "DOTS TO THE LEFT."};
constexpr MoveWording kLine2Moved = {"LINE 2 WAS MOVED", "DOTS TO THE RIGHT.", "DOTS TO THE LEFT."};

constexpr std::string_view kLine2MovesRow = "1583";
constexpr std::string_view kVerticalMovesRow = "2208";
constexpr std::string_view kToTheRightOfTheMargin = "TO THE RIGHT OF THE LEFT MARGIN.";

void PrintHorizontalMoves(PrinterChannel& printer, const std::string& position,
                          const MoveWording& wording, const TitleLine& line) {
  if (line.right_move == 0 && line.left_move == 0) return;
  printer.Print({kEsc, position}, End::kNone);
  if (line.right_move > 0)
    printer.Print({wording.moved, Num{line.right_move}, wording.to_the_right});
  if (line.left_move < 0) printer.Print({wording.moved, Num{-line.left_move}, wording.to_the_left});
}

void PrintVerticalMoves(PrinterChannel& printer, const LabelJob& job) {
  struct VerticalMove {
    std::string_view text;
    Number amount;
  };
  const VerticalMove moves[] = {
      {"LINE 1 WAS MOVED UP ", job.line1.up_move},
      {"LINE 1 WAS MOVED DOWN ", job.line1.down_move},
      {"LINE 2 WAS MOVED UP ", job.line2.up_move},
      {"LINE 2 WAS MOVED DOWN ", job.line2.down_move},
  };
  printer.Print({kEsc, RowCommand(kVerticalMovesRow)}, End::kNone);
  for (const VerticalMove& move : moves) {
    if (move.amount > 0) printer.Print({move.text, Num{move.amount}, " DOTS."});
  }
}

void PrintFreeFontSettings(PrinterChannel& printer, const LabelJob& job) {
  printer.Print({"\n", "In the bottom section printing was done with font # ", job.bottom_font,
                 " at ", job.bottom_line_spacing});
  printer.Print(
      {"lines per inch. Printing was started ", job.bottom_start_row, " dots down from the"});
  printer.Print({"top margin."});
}

}  // namespace

void PrintReport(PrinterChannel& printer, const LabelJob& job) {
  BottomKind kind = BottomKindOf(job.bottom_choice);
  const ReportLayout& layout = kind == BottomKind::kTypedText ? kTypedTextReport : kLabelReport;

  printer.Print({kEsc, PitchCommand("10"), kEsc, HeightCommand("12"), kEsc, LineSpacingCommand("6"),
                 kEsc, FontCommand(job.exit_font)},
                End::kNone);
  PrintHorizontalMoves(printer, layout.line1_moves_command(layout.line1_moves_position),
                       kLine1Moved, job.line1);
  PrintHorizontalMoves(printer, RowCommand(kLine2MovesRow), kLine2Moved, job.line2);

  printer.Print(
      {kEsc, RowCommand(layout.started_row), layout.line1_started, job.line1.column_text, " DOTS"});
  printer.Print({kToTheRightOfTheMargin});
  if (!job.one_line_title()) {
    printer.Print({layout.line2_started, job.line2.column_text, layout.line2_dots});
    printer.Print({kToTheRightOfTheMargin});
  }

  if (layout.lists_vertical_moves) PrintVerticalMoves(printer, job);
  if (kind == BottomKind::kFreeFont) PrintFreeFontSettings(printer, job);
}

}  // namespace talven::disklabel
