#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/item.h"
#include "common/keyboard.h"
#include "common/number.h"
#include "common/run_error.h"
#include "common/screen.h"

namespace talven {

/// The screen dialogue: statements of items, prompted entries, line entries, clearing, beep.
class Console {
 public:
  /// The most characters a typed line can hold.
  static constexpr size_t kLineLimit = 255;

  Console(Screen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}

  /// Writes the items one after the other, each after the wrap rule, then a line end unless
  /// `end` is End::kNone.
  void Print(Items items, End end = End::kLine) { Print(items.begin(), items.end(), end); }
  void Print(const std::vector<Item>& items, End end = End::kLine) {
    Print(items.data(), items.data() + items.size(), end);
  }
  /// An empty line.
  void Print() { Print(Items{}); }
  /// Each text as a screen line of its own; an empty text is an empty line.
  void PrintLines(std::span<const std::string_view> lines) {
    for (std::string_view line : lines) Print({line});
  }

  /// Shows `prompt` and "? ", takes a line and yields its text item: the text between double
  /// quotes, or everything up to the first comma; leading blanks skipped.
  std::string InputText(std::string_view prompt, Where where = Where::current());
  /// Shows `prompt` and "? ", takes a line and yields the number at its start (0 if none).
  Number InputNumber(std::string_view prompt, Where where = Where::current());
  /// Shows `prompt` unchanged, takes a line and yields it whole.
  std::string LineInput(std::string_view prompt, Where where = Where::current());

  /// Blanks all 25 lines; the cursor goes to line 1, column 1.
  void Cls() { screen_.Clear(); }
  /// One short tone; the program goes on at once.
  void Beep() { screen_.display().Beep(); }
  /// Drops keys typed ahead of the next entry.
  void DiscardTypeAhead() { keys_.DiscardPending(); }
  /// Shows the screen as it stands (before a pause or the end of the program).
  void Present() { screen_.display().Present(screen_); }

  /// Shows the report of an error that no handler takes: "Error", its number, " at pgm-ctr:" and
  /// the position of the failing statement.
  void ShowErrorReport(const RunError& error);

  Screen& screen() { return screen_; }

 private:
  void Print(const Item* begin, const Item* end, End line_end);
  void WriteText(std::string_view text);
  std::string EditLine();

  Screen& screen_;
  KeySource& keys_;
};

/// The text item of a typed line, as a text prompted entry takes it.
std::string TextItemOf(std::string_view line);

}  // namespace talven
