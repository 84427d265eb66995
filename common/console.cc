#include "common/console.h"

namespace talven {

void Console::WriteText(std::string_view text) {
  if (!text.empty() && screen_.column() + text.size() > Screen::kColumns) screen_.LineEnd();
  screen_.Write(text);
}

void Console::Print(const Item* begin, const Item* end, End line_end) {
  for (const Item* it = begin; it != end; ++it) {
    const Item& item = *it;
    if (item.kind() == Item::Kind::kTab) {
      int target = TabTarget(item.tab_column());
      if (target < screen_.column()) screen_.LineEnd();
      while (screen_.column() < target) screen_.Put(' ');
    } else {
      WriteText(item.text());
    }
  }
  if (line_end == End::kLine) screen_.LineEnd();
}

std::string Console::EditLine() {
  std::string line;
  auto erase_last = [&] {
    line.pop_back();
    screen_.EraseBack();
  };
  for (;;) {
    screen_.display().Present(screen_);
    Key key = keys_.Next();
    switch (key.kind) {
      case Key::Kind::kChar:
        if (key.code >= 32 && key.code <= 126 && line.size() < kLineLimit) {
          line.push_back(static_cast<char>(key.code));
          screen_.Put(key.code);
        }
        break;
      case Key::Kind::kBackspace:
      case Key::Kind::kLeft:
        if (!line.empty()) erase_last();
        break;
      case Key::Kind::kEsc:
        while (!line.empty()) erase_last();
        break;
      case Key::Kind::kEnter:
        screen_.LineEnd();
        return line;
      case Key::Kind::kOther:
        break;
      case Key::Kind::kEndOfInput:
        throw InputEnded();
    }
  }
}

std::string TextItemOf(std::string_view line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return "";
  line.remove_prefix(start);
  if (line.front() == '"') {
    line.remove_prefix(1);
    return std::string(line.substr(0, line.find('"')));
  }
  return std::string(line.substr(0, line.find(',')));
}

std::string Console::InputText(std::string_view prompt, Where) {
  screen_.Write(prompt);
  screen_.Write("? ");
  return TextItemOf(EditLine());
}

Number Console::InputNumber(std::string_view prompt, Where where) {
  screen_.Write(prompt);
  screen_.Write("? ");
  return ReadNumber(EditLine(), where);
}

std::string Console::LineInput(std::string_view prompt, Where) {
  screen_.Write(prompt);
  return EditLine();
}

void Console::ShowErrorReport(const RunError& error) {
  screen_.LineEnd();
  Print({"Error", Num{static_cast<Number>(error.number())},
         " at pgm-ctr:", Num{static_cast<Number>(error.position())}},
        End::kNone);
}

}  // namespace talven
