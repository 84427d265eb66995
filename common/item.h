#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/number.h"

namespace talven {

/// A tab item: move to column n (counted from 1) of the screen or the printer line.
struct Tab {
  int column;
};

/// A number item: written as its number text followed by one blank.
struct Num {
  Number value;
};

/// One item of a screen or printer statement: a text, a number or a tab.
class Item {
 public:
  enum class Kind { kText, kTab };

  Item(std::string_view text) : kind_(Kind::kText), text_(text) {}
  Item(const char* text) : kind_(Kind::kText), text_(text) {}
  Item(const std::string& text) : kind_(Kind::kText), text_(text) {}
  Item(Num number) : kind_(Kind::kText), text_(NumberText(number.value) + " ") {}
  Item(Tab tab) : kind_(Kind::kTab), tab_column_(tab.column) {}

  Kind kind() const { return kind_; }
  /// The bytes of a text or number item.
  const std::string& text() const { return text_; }
  int tab_column() const { return tab_column_; }

 private:
  Kind kind_;
  std::string text_;
  int tab_column_ = 0;
};

using Items = std::initializer_list<Item>;

/// Whether a statement ends with a line end.
enum class End { kLine, kNone };

/// The column (counted from 0) that a tab to column n aims at, on an 80-column line.
inline int TabTarget(int n) { return (n >= 1 && n <= 256) ? (n - 1) % 80 : 0; }

}  // namespace talven
