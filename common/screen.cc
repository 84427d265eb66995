#include "common/screen.h"

#include <algorithm>

namespace talven {

Screen::Screen(int start_row, Display* display)
    : row_(std::clamp(start_row, 0, kRows - 1)), display_(display ? display : &null_display_) {
  for (auto& row : cells_) row.fill(' ');
}

void Screen::Put(uint8_t byte) {
  switch (byte) {
    case 7:
      display_->Beep();
      return;
    case 9:
      do Glyph(' ');
      while (column_ % 8 != 0);
      return;
    case 10:
    case 13:
      LineEnd();
      return;
    case 11:
      row_ = 0;
      column_ = 0;
      return;
    case 12:
      Clear();
      return;
    case 28:
      column_ = std::min(column_ + 1, kColumns - 1);
      return;
    case 29:
      column_ = std::max(column_ - 1, 0);
      return;
    case 30:
      row_ = std::max(row_ - 1, 0);
      return;
    case 31:
      // Down within the scrolling area; it never reaches line 25, nor leaves it.
      if (row_ < kScrollRows - 1) ++row_;
      return;
    default:
      Glyph(byte);
  }
}

void Screen::Write(std::string_view text) {
  for (char c : text) Put(static_cast<uint8_t>(c));
}

void Screen::Glyph(uint8_t byte) {
  cells_[row_][column_] = byte;
  display_->Glyph(byte);
  if (++column_ == kColumns) LineEnd();
}

void Screen::LineEnd() {
  column_ = 0;
  // The one place that decides scrolling: a line end on line 24 or 25 scrolls lines 1 to 24
  // and leaves the cursor on line 24.
  bool scrolled = row_ >= kScrollRows - 1;
  if (scrolled) {
    ScrollUp();
    row_ = kScrollRows - 1;
  } else {
    ++row_;
  }
  display_->LineEnd(scrolled);
}

void Screen::ScrollUp() {
  std::copy(cells_.begin() + 1, cells_.begin() + kScrollRows, cells_.begin());
  cells_[kScrollRows - 1].fill(' ');
}

void Screen::Clear() {
  for (auto& row : cells_) row.fill(' ');
  row_ = 0;
  column_ = 0;
  display_->Clear();
}

void Screen::EraseBack() {
  if (column_ > 0) {
    --column_;
  } else if (row_ > 0) {
    --row_;
    column_ = kColumns - 1;
  } else {
    return;
  }
  cells_[row_][column_] = ' ';
  display_->Erase();
}

std::string Screen::RowText(int row) const {
  std::string text(cells_[row].begin(), cells_[row].end());
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace talven
