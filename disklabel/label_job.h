#pragma once

#include <array>
#include <string>

#include "common/number.h"

namespace talven::disklabel {

/// One title line: its text, where it is printed, and the moves that put it there.
struct TitleLine {
  std::string text;
  /// The horizontal print position in number-text form, leading blank or minus included.
  std::string column_text;
  Number row = 0;  ///< vertical print position in dots
  Number right_move = 0;
  Number left_move = 0;  ///< stored negative
  Number up_move = 0;    ///< kept for the report only
  Number down_move = 0;  ///< kept for the report only
};

/// The directory listing read from B:KWF and the file names taken from it. Positions count
/// from 1 to 115; every access is checked against the table size.
struct DirectoryTables {
  static constexpr int kSize = 115;

  std::string& entry(int position) { return listing_.at(position - 1); }
  const std::string& entry(int position) const { return listing_.at(position - 1); }
  std::string& name(int position) { return names_.at(position - 1); }
  const std::string& name(int position) const { return names_.at(position - 1); }
  void Clear() { *this = DirectoryTables(); }

 private:
  std::array<std::string, kSize> listing_;
  std::array<std::string, kSize> names_;
};

/// What the bottom section of a label holds, decided by the bottom choice.
enum class BottomKind { kNothing, kListingOrder, kArrangedOrder, kTypedText, kFreeFont };

/// The bottom choice as it prints: 2 to 5 exactly, every other value as choice 1.
BottomKind BottomKindOf(Number bottom_choice);

/// Every value of the label being made. It lives for the whole run, so that a label can be
/// printed again from the stored values alone.
struct LabelJob {
  static constexpr int kBottomLines = 10;

  std::string title_font;
  std::string exit_font;

  Number line_count = 0;  ///< exactly 1 is a one-line title, anything else two lines
  TitleLine line1;
  TitleLine line2;

  Number bottom_choice = 0;
  bool repeat = false;  ///< the label is being printed again without its dialogues

  DirectoryTables directory;
  std::array<std::string, kBottomLines> typed_lines;

  std::string bottom_font;
  std::string bottom_line_spacing;
  std::string bottom_start_row;
  std::array<std::string, kBottomLines> free_lines;

  bool one_line_title() const { return line_count == 1; }
  /// Sets the eight move amounts back to 0, as every new title dialogue does first.
  void ResetMoves();
};

}  // namespace talven::disklabel
