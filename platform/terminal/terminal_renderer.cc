#include "platform/terminal/terminal_renderer.h"

#include <algorithm>

namespace talven::terminal {
namespace {

constexpr const char* kGreyOnBlack = "\x1b[0;37;40m";
constexpr const char* kTerminalColours = "\x1b[0m";
constexpr const char* kEraseToLineEnd = "\x1b[K";
// A gap of unchanged cells up to this long between two changes is written again: that is
// shorter than moving the cursor over it.
constexpr int kRewrittenGap = 3;

void AppendCursorPosition(int terminal_row, int terminal_column, std::string& out) {
  out += "\x1b[" + std::to_string(terminal_row + 1);
  if (terminal_column > 0) out += ";" + std::to_string(terminal_column + 1);
  out += "H";
}

const GlyphForms& Utf8Glyphs() {
  static const GlyphForms forms = GlyphFormsFor("UTF-8");
  return forms;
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

TerminalRenderer::TerminalRenderer(TerminalGeometry geometry, int start_row,
                                   const GlyphForms* glyphs, bool colours)
    : geometry_(geometry),
      glyphs_(glyphs ? glyphs : &Utf8Glyphs()),
      colours_(colours ? kGreyOnBlack : kTerminalColours) {
  for (int r = 0; r < Screen::kRows; ++r) shown_[r].fill(r < start_row ? kForeign : kUnknown);
}

bool TerminalRenderer::too_small() const {
  return geometry_.width < kLeastColumns || geometry_.height < kLeastRows;
}

int TerminalRenderer::ScrollRegionRows() const {
  return std::min(Screen::kScrollRows, geometry_.rows);
}

std::string TerminalRenderer::Start() const {
  std::string out = colours_;
  if (ScrollRegionRows() >= 2) {
    out += "\x1b[" + std::to_string(geometry_.top + 1) + ";" +
           std::to_string(geometry_.top + ScrollRegionRows()) + "r";
  }
  return out;
}

void TerminalRenderer::ForgetShown() {
  for (auto& row : shown_) row.fill(kUnknown);
  scrolls_ = 0;
  cursor_row_ = cursor_column_ = -1;
}

void TerminalRenderer::Cleared() {
  // What the program drew is known and stays known; what was there before it must go.
  for (auto& row : shown_) std::replace(row.begin(), row.end(), kForeign, kUnknown);
  scrolls_ = 0;
}

std::string TerminalRenderer::Notice(std::string_view text) {
  if (too_small()) return "";
  const int row = geometry_.rows - 1;
  // The last column is left alone: a glyph there would wait to wrap the line.
  const size_t width = static_cast<size_t>(std::min(geometry_.columns, Screen::kColumns) - 1);
  std::string line;
  for (char c : text) {
    if (line.size() == width) break;
    line += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  line.resize(width, ' ');
  std::string out =
      "\x1b"
      "7";  // the cursor and its colours, given back below
  AppendCursorPosition(geometry_.top + row, 0, out);
  out += "\x1b[7m" + line +
         "\x1b"
         "8";
  shown_[row].fill(kUnknown);
  return out;
}

std::string TerminalRenderer::Resize(int height, int width) {
  int unused_start_row = 0;
  int top = geometry_.top;
  geometry_ = PlaceScreen(height, width, 0, &unused_start_row);
  geometry_.top = std::clamp(top, 0, std::max(0, geometry_.height - Screen::kRows));
  geometry_.rows = std::min(Screen::kRows, geometry_.height - geometry_.top);
  ForgetShown();
  request_shown_ = false;
  return too_small() ? "" : Start();
}

std::string TerminalRenderer::Repaint(int height, int width) {
  std::string out = Resize(height, width);
  if (too_small()) return out;  // the request clears the whole window itself
  // The whole window, also beside and below the screen, blanked in the screen's colours.
  out += "\x1b[2J";
  for (auto& row : shown_) row.fill(' ');
  return out;
}

void TerminalRenderer::MoveTo(int row, int column, std::string& out) {
  if (row == cursor_row_ && column == cursor_column_) return;
  if (cursor_row_ >= 0 && column == 0 && row == cursor_row_) {
    out += '\r';
  } else if (cursor_row_ >= 0 && column == 0 && row == cursor_row_ + 1 &&
             row < ScrollRegionRows()) {
    out += "\r\n";  // inside the scrolling region, so the line feed does not scroll
  } else {
    AppendCursorPosition(geometry_.top + row, column, out);
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

void TerminalRenderer::Put(int row, int column, uint8_t byte, std::string& out) {
  MoveTo(row, column, out);
  out += (*glyphs_)[byte];
  shown_[row][column] = byte;
  // In the terminal's last column the cursor waits for the next glyph to wrap it; a carriage
  // return still takes it to column 1 of its row.
  ++cursor_column_;
}

bool TerminalRenderer::Matches(int row, int column, const Screen& screen, int shift) const {
  int from = row + shift;
  uint16_t shown = shift == 0 || row >= ScrollRegionRows()
                       ? shown_[row][column]
                       : (from < ScrollRegionRows() ? shown_[from][column] : uint16_t{' '});
  uint8_t cell = screen.Cell(row, column);
  return shown == cell || (shown == kForeign && cell == ' ');
}

int TerminalRenderer::ScrollCost(const Screen& screen, int shift) const {
  int cost = shift;
  for (int r = 0; r < ScrollRegionRows(); ++r) {
    for (int c = 0; c < geometry_.columns; ++c) cost += Matches(r, c, screen, shift) ? 0 : 1;
  }
  return cost;
}

void TerminalRenderer::Scroll(int lines, std::string& out) {
  int region = ScrollRegionRows();
  for (int r = 0; r < region; ++r) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      // The lines that come in are blanked in the program's colours.
      shown_[r][c] = r + lines < region ? shown_[r + lines][c] : uint16_t{' '};
    }
  }
  // A line feed on the bottom line of the region scrolls the region, and nothing else.
  MoveTo(region - 1, 0, out);
  out.append(static_cast<size_t>(lines), '\n');
}

void TerminalRenderer::RenderRow(const Screen& screen, int row, std::string& out) {
  const int columns = geometry_.columns;
  int first = 0;
  while (first < columns && Matches(row, first, screen, 0)) ++first;
  if (first == columns) return;
  int last = columns - 1;
  while (Matches(row, last, screen, 0)) --last;
  int tail = columns;  // where the blanks at the end of the row begin
  while (tail > 0 && screen.Cell(row, tail - 1) == ' ') --tail;

  int write_end = last < tail ? last + 1 : tail;
  for (int c = first; c < write_end; ++c) {
    if (Matches(row, c, screen, 0)) {
      // An unchanged cell: skipped, unless a short gap of known cells is cheaper to rewrite.
      int gap_end = c;
      while (gap_end < write_end && Matches(row, gap_end, screen, 0)) ++gap_end;
      bool rewrite = gap_end - c <= kRewrittenGap && cursor_row_ == row && cursor_column_ == c;
      for (int g = c; rewrite && g < gap_end; ++g) rewrite = shown_[row][g] < 0x100;
      if (rewrite) {
        for (int g = c; g < gap_end; ++g) Put(row, g, screen.Cell(row, g), out);
      }
      c = gap_end - 1;
      continue;
    }
    Put(row, c, screen.Cell(row, c), out);
  }
  if (last >= tail) {
    MoveTo(row, std::max(first, tail), out);
    out += kEraseToLineEnd;
    for (int c = std::max(first, tail); c < Screen::kColumns; ++c) shown_[row][c] = ' ';
  }
}

void TerminalRenderer::EraseBlankBottom(const Screen& screen, std::string& out) {
  // Only where the screen reaches the terminal's last row: the erase goes to its end.
  if (geometry_.top + geometry_.rows != geometry_.height) return;
  int blank_from = geometry_.rows;
  while (blank_from > 0 && screen.RowText(blank_from - 1).empty()) --blank_from;
  int first_to_erase = -1;
  int to_erase = 0;
  for (int r = blank_from; r < geometry_.rows; ++r) {
    for (int c = 0; c < geometry_.columns; ++c) {
      if (!Matches(r, c, screen, 0)) {
        if (first_to_erase < 0) first_to_erase = r;
        ++to_erase;
        break;
      }
    }
  }
  // One erase of the rest of the screen where at least two rows would need one each.
  if (to_erase < 2) return;
  MoveTo(first_to_erase, 0, out);
  out += "\x1b[J";
  for (int r = first_to_erase; r < Screen::kRows; ++r) shown_[r].fill(' ');
}

std::string TerminalRenderer::EnlargeRequest() {
  if (request_shown_) return "";
  request_shown_ = true;
  ForgetShown();
  std::string text = "This window has " + std::to_string(geometry_.width) + " columns and " +
                     std::to_string(geometry_.height) +
                     " lines; the program needs 80x25. Enlarge the window to 80x25 to go on.";
  // The whole terminal, cleared, shows the request, its words wrapped at the window's edge.
  std::string out = std::string("\x1b[r") + colours_ + "\x1b[H\x1b[2J";
  int column = 0;
  int line = 0;
  size_t pos = 0;
  while (pos < text.size() && line < geometry_.height) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, std::min<size_t>(end - pos, geometry_.width));
    if (column > 0 && column + 1 + static_cast<int>(word.size()) > geometry_.width) {
      if (++line >= geometry_.height) break;
      out += "\r\n";
      column = 0;
    }
    if (column > 0) {
      out += ' ';
      ++column;
    }
    out += word;
    column += static_cast<int>(word.size());
    pos = end + 1;
  }
  return out;
}

std::string TerminalRenderer::Render(const Screen& screen) {
  if (too_small()) return EnlargeRequest();
  std::string out;
  if (scrolls_ > 0) {
    // The terminal scrolls as the model did where that leaves less to write, and always while
    // it shows lines from before the program, which move up as they would on the PC.
    int lines = std::min(scrolls_, ScrollRegionRows());
    bool foreign = false;
    for (int r = 0; r < ScrollRegionRows(); ++r) {
      foreign =
          foreign || std::find(shown_[r].begin(), shown_[r].end(), kForeign) != shown_[r].end();
    }
    if (foreign || ScrollCost(screen, lines) < ScrollCost(screen, 0)) Scroll(lines, out);
    scrolls_ = 0;
  }
  EraseBlankBottom(screen, out);
  for (int r = 0; r < geometry_.rows; ++r) RenderRow(screen, r, out);
  MoveTo(std::min(screen.row(), geometry_.rows - 1),
         std::min(screen.column(), geometry_.columns - 1), out);
  return out;
}

std::string TerminalRenderer::Finish(const Screen& screen) const {
  std::string out = "\x1b[r\x1b[0m";
  if (too_small()) return out + "\r\n";
  int below = screen.column() > 0 ? screen.row() + 1 : screen.row();
  for (int r = Screen::kRows - 1; r >= below; --r) {
    if (!screen.RowText(r).empty()) {
      below = r + 1;
      break;
    }
  }
  int terminal_row = geometry_.top + std::min(below, geometry_.rows);
  if (terminal_row < geometry_.height) {
    AppendCursorPosition(terminal_row, 0, out);
  } else {
    AppendCursorPosition(geometry_.height - 1, 0, out);
    out += "\r\n";
  }
  return out;
}

}  // namespace talven::terminal
