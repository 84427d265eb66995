#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/display.h"

namespace talven {

/// The 80x25 text screen: the single truth of what the programs show. Rows and columns are
/// counted from 0 here; line 25 is row 24. Lines 1 to 24 scroll, line 25 never does.
class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kScrollRows = 24;

  /// A blank screen with the cursor at the start of `start_row`, where the program found it.
  explicit Screen(int start_row = 0, Display* display = nullptr);
  /// The screen keeps a pointer to its display, which may be a member of its own: a copy would
  /// point into the original.
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  /// Writes one byte at the cursor: a control code of the screen table, or a glyph.
  void Put(uint8_t byte);
  /// Writes every byte of `text` with Put.
  void Write(std::string_view text);
  /// Cursor to column 1 of the next line, scrolling at line 24 (and at line 25).
  void LineEnd();
  /// Blanks all 25 lines and puts the cursor at line 1, column 1.
  void Clear();
  /// Moves the cursor one place back, blanks that place and leaves the cursor there.
  void EraseBack();

  int row() const { return row_; }
  int column() const { return column_; }
  uint8_t Cell(int row, int column) const { return cells_[row][column]; }
  /// The bytes of one row, trailing blanks removed.
  std::string RowText(int row) const;
  Display& display() { return *display_; }

 private:
  void Glyph(uint8_t byte);
  void ScrollUp();

  std::array<std::array<uint8_t, kColumns>, kRows> cells_;
  int row_;
  int column_ = 0;
  Display null_display_;
  Display* display_;
};

}  // namespace talven
