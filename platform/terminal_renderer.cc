#include "platform/terminal_renderer.h"

#include <algorithm>

#include "common/cp437.h"

namespace talven {
namespace {

constexpr const char* kGreyOnBlack = "\x1b[0;37;40m";
constexpr const char* kEraseToLineEnd = "\x1b[K";

void AppendCursorPosition(int terminal_row, int terminal_column, std::string& out) {
  out +=
      "\x1b[" + std::to_string(terminal_row + 1) + ";" + std::to_string(terminal_column + 1) + "H";
}

}  // namespace

TerminalGeometry PlaceScreen(int height, int width, int cursor_row, int* start_row) {
  TerminalGeometry g;
  g.height = std::max(height, 1);
  g.width = std::max(width, 1);
  cursor_row = std::clamp(cursor_row, 0, g.height - 1);
  g.top = std::max(0, std::min(cursor_row, g.height - Screen::kRows));
  g.rows = std::min(Screen::kRows, g.height - g.top);
  g.columns = std::min(Screen::kColumns, g.width);
  *start_row = cursor_row - g.top;
  return g;
}

TerminalRenderer::TerminalRenderer(TerminalGeometry geometry) : geometry_(geometry) {
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      // The terminal is taken to show blanks where the screen model starts blank, so that
      // what it showed before the program stays until the program writes there.
      shown_[r][c] = (r < geometry_.rows && c < geometry_.columns) ? ' ' : kUnknown;
    }
  }
}

int TerminalRenderer::ScrollRegionRows() const {
  return std::min(Screen::kScrollRows, geometry_.rows);
}

std::string TerminalRenderer::Start() const {
  std::string out = kGreyOnBlack;
  if (ScrollRegionRows() >= 2) {
    out += "\x1b[" + std::to_string(geometry_.top + 1) + ";" +
           std::to_string(geometry_.top + ScrollRegionRows()) + "r";
  }
  return out;
}

void TerminalRenderer::ForgetShown() {
  for (auto& row : shown_) row.fill(kUnknown);
  scrolls_ = 0;
}

void TerminalRenderer::Cleared() {
  cleared_ = true;
  scrolls_ = 0;
}

std::string TerminalRenderer::Resize(int height, int width) {
  int unused_start_row = 0;
  int top = geometry_.top;
  geometry_ = PlaceScreen(height, width, 0, &unused_start_row);
  geometry_.top = std::clamp(top, 0, std::max(0, geometry_.height - Screen::kRows));
  geometry_.rows = std::min(Screen::kRows, geometry_.height - geometry_.top);
  cleared_ = true;
  cursor_row_ = -1;
  return Start();
}

void TerminalRenderer::MoveTo(int row, int column, std::string& out) {
  if (row == cursor_row_ && column == cursor_column_) return;
  AppendCursorPosition(geometry_.top + row, column, out);
  cursor_row_ = row;
  cursor_column_ = column;
}

void TerminalRenderer::Put(int row, int column, uint8_t byte, std::string& out) {
  MoveTo(row, column, out);
  AppendGlyphUtf8(byte, out);
  shown_[row][column] = byte;
  // In the terminal's last column the cursor waits for the next glyph to wrap it.
  if (++cursor_column_ >= geometry_.width) cursor_row_ = cursor_column_ = -1;
}

void TerminalRenderer::Scroll(int lines, std::string& out) {
  int region = ScrollRegionRows();
  lines = std::min(lines, region);
  for (int r = 0; r < region; ++r) {
    for (int c = 0; c < geometry_.columns; ++c) {
      shown_[r][c] = r + lines < region ? shown_[r + lines][c] : ' ';
    }
  }
  // A line feed on the bottom line of the region scrolls the region, and nothing else.
  MoveTo(region - 1, 0, out);
  out.append(static_cast<size_t>(lines), '\n');
}

void TerminalRenderer::RenderRow(const Screen& screen, int row, std::string& out) {
  const int columns = geometry_.columns;
  int first = 0;
  while (first < columns && shown_[row][first] == screen.Cell(row, first)) ++first;
  if (first == columns) return;
  int last = columns - 1;
  while (shown_[row][last] == screen.Cell(row, last)) --last;
  int tail = columns;  // where the blanks at the end of the row begin
  while (tail > 0 && screen.Cell(row, tail - 1) == ' ') --tail;

  int write_end = last < tail ? last + 1 : tail;
  for (int c = first; c < write_end; ++c) Put(row, c, screen.Cell(row, c), out);
  if (last >= tail) {
    MoveTo(row, std::max(first, tail), out);
    out += kEraseToLineEnd;
    for (int c = std::max(first, tail); c < columns; ++c) shown_[row][c] = ' ';
  }
}

std::string TerminalRenderer::Render(const Screen& screen) {
  std::string out;
  if (cleared_) {
    ForgetShown();
    cleared_ = false;
  }
  if (scrolls_ > 0) {
    Scroll(scrolls_, out);
    scrolls_ = 0;
  }
  for (int r = 0; r < geometry_.rows; ++r) RenderRow(screen, r, out);
  MoveTo(std::min(screen.row(), geometry_.rows - 1),
         std::min(screen.column(), geometry_.columns - 1), out);
  return out;
}

std::string TerminalRenderer::Finish(const Screen& screen) const {
  int below = screen.column() > 0 ? screen.row() + 1 : screen.row();
  for (int r = Screen::kRows - 1; r >= below; --r) {
    if (!screen.RowText(r).empty()) {
      below = r + 1;
      break;
    }
  }
  std::string out = "\x1b[r\x1b[0m";
  int terminal_row = geometry_.top + std::min(below, geometry_.rows);
  if (terminal_row < geometry_.height) {
    AppendCursorPosition(terminal_row, 0, out);
  } else {
    AppendCursorPosition(geometry_.height - 1, 0, out);
    out += "\r\n";
  }
  return out;
}

}  // namespace talven
