#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/screen.h"
#include "platform/terminal/terminal_glyphs.h"

namespace talven::terminal {

/// Where the 80x25 screen sits on a terminal, and how much of it the terminal can show.
struct TerminalGeometry {
  int height = 25;   ///< the terminal's rows
  int width = 80;    ///< the terminal's columns
  int top = 0;       ///< the terminal row (from 0) that shows line 1
  int rows = 25;     ///< how many lines of the screen the terminal shows (1 to 25)
  int columns = 80;  ///< how many columns of the screen the terminal shows (1 to 80)
};

/// Places the screen on a terminal of `height` x `width` whose cursor is on `cursor_row` (from
/// 0): line 1 at the cursor's row when the 25 lines fit below it, else as low as they fit, so
/// that what the terminal shows above stays. `*start_row` is the screen row of the cursor.
TerminalGeometry PlaceScreen(int height, int width, int cursor_row, int* start_row);

/// Turns the terminal from the screen it shows into the screen model's present state, with
/// ANSI/VT100 codes: cursor addressing, erasing to the end of a line, scrolling inside the
/// region of lines 1 to 24, glyphs of code page 437 in the terminal's character set, light grey
/// on black for every cell of the screen, blank ones included (or the terminal's own colours,
/// where the user asks for no colours). The renderer keeps what the
/// terminal shows and writes only the difference, by the shortest means it knows. A terminal
/// too small for the dialogue (fewer than 80 columns or 24 rows) shows only a request to
/// enlarge it, until a resize makes room.
class TerminalRenderer {
 public:
  /// The least a terminal must show: 80 columns, and 24 rows (line 25 is used only by a program
  /// that starts on it, where 24 rows show lines 1 to 24).
  static constexpr int kLeastColumns = Screen::kColumns;
  static constexpr int kLeastRows = Screen::kScrollRows;

  /// `start_row`: the screen row where the program starts. The terminal keeps what it shows
  /// above it until the program writes there or clears the screen; from it down the lines are
  /// the program's and are drawn in its colours at once. `colours`: false keeps the terminal's
  /// own colours (NO_COLOR) instead of light grey on black.
  explicit TerminalRenderer(TerminalGeometry geometry, int start_row = 0,
                            const GlyphForms* glyphs = nullptr, bool colours = true);

  /// The codes that prepare the terminal: the colours and the scrolling region.
  std::string Start() const;
  /// Lines 1 to 24 of the model scrolled up by one line.
  void Scrolled() { ++scrolls_; }
  /// The model was cleared: what the terminal showed before the program goes too.
  void Cleared();
  /// The codes that make the terminal show `screen`, the cursor included.
  std::string Render(const Screen& screen);
  /// The terminal changed its size: the screen is placed on it again and drawn afresh by the
  /// next Render. Returns the codes that prepare the terminal again.
  std::string Resize(int height, int width);
  /// Like `Resize`, for a terminal whose screen is not known at all (after a stop, or a resize,
  /// which may leave copies of lines beside or below the screen): the codes also clear the
  /// whole window, and the next Render draws every line that is not blank.
  std::string Repaint(int height, int width);
  /// The codes that show `text` (its printable ASCII; one line, cut to fit) in reverse video over
  /// the last line of the screen that the terminal shows, the cursor and the colours left as
  /// they were; the next Render draws that line from the model again.
  std::string Notice(std::string_view text);
  /// The codes that hand the terminal back: the whole terminal scrolls again, colours are reset
  /// and the cursor goes to the start of the line below what the screen shows.
  std::string Finish(const Screen& screen) const;

  /// True while the terminal is too small for the dialogue.
  bool too_small() const;
  const TerminalGeometry& geometry() const { return geometry_; }

 private:
  static constexpr uint16_t kUnknown = 0x100;  // a cell whose look on the terminal is not known
  static constexpr uint16_t kForeign = 0x101;  // what the terminal showed before the program

  int ScrollRegionRows() const;
  void ForgetShown();
  bool Matches(int row, int column, const Screen& screen, int shift) const;
  int ScrollCost(const Screen& screen, int shift) const;
  void Scroll(int lines, std::string& out);
  void EraseBlankBottom(const Screen& screen, std::string& out);
  void RenderRow(const Screen& screen, int row, std::string& out);
  void MoveTo(int row, int column, std::string& out);
  void Put(int row, int column, uint8_t byte, std::string& out);
  std::string EnlargeRequest();

  TerminalGeometry geometry_;
  const GlyphForms* glyphs_;
  const char* colours_;  // the codes that select the screen's colours
  std::array<std::array<uint16_t, Screen::kColumns>, Screen::kRows> shown_;
  int scrolls_ = 0;
  bool request_shown_ = false;
  int cursor_row_ = -1;  // where the terminal's cursor is, in screen cells; -1 when not known
  int cursor_column_ = -1;
};

}  // namespace talven::terminal
