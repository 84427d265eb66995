#include "common/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace talven {
namespace {

static_assert(!std::is_copy_constructible_v<Screen> && !std::is_copy_assignable_v<Screen>);

// Each event with the model as it stood when the display heard of it.
class EventLog : public Display {
 public:
  void Glyph(uint8_t byte) override { Note("glyph " + std::string(1, static_cast<char>(byte))); }
  void LineEnd(bool scrolled) override { Note(scrolled ? "line end, scrolled" : "line end"); }
  void Clear() override { Note("clear"); }
  void Erase() override { Note("erase"); }
  void Note(const std::string& event) {
    log += event + " at " + std::to_string(screen->row()) + "," + std::to_string(screen->column()) +
           " '" + screen->RowText(screen->row()) + "'\n";
  }
  const Screen* screen = nullptr;
  std::string log;
};

TEST(Screen, TellsTheDisplayWhatHappenedAfterTheModelChanged) {
  EventLog events;
  Screen screen(21, &events);
  events.screen = &screen;
  screen.Write("A");
  screen.LineEnd();                          // line 22 to 23
  screen.LineEnd();                          // line 23 to 24
  screen.Write(std::string(79, ' ') + "B");  // the wrap after column 80 on line 24 scrolls
  screen.EraseBack();
  screen.Put(12);
  std::string log = events.log;
  EXPECT_EQ(log.substr(0, log.find('\n', log.find("line end at 23"))),
            "glyph A at 21,0 'A'\nline end at 22,0 ''\nline end at 23,0 ''");
  EXPECT_NE(log.find("glyph B at 23,79 '" + std::string(79, ' ') +
                     "B'\nline end, scrolled at 23,0 ''\n"
                     "erase at 22,79 ''\nclear at 0,0 ''\n"),
            std::string::npos)
      << log;

  Screen bottom(24, &events);  // a line end on line 25 scrolls too, and line 25 stays
  events.screen = &bottom;
  events.log.clear();
  bottom.Write("S");
  bottom.LineEnd();
  EXPECT_EQ(events.log, "glyph S at 24,0 'S'\nline end, scrolled at 23,0 ''\n");
}

TEST(Screen, WritingWrapsAfterColumn80AndScrollsAtLine24) {
  Screen screen(22);
  screen.Write(std::string(80, 'A'));
  EXPECT_EQ(screen.row(), 23);
  EXPECT_EQ(screen.column(), 0);
  screen.Write("B");
  screen.LineEnd();  // on line 24: lines 2 to 24 move up
  EXPECT_EQ(screen.row(), 23);
  EXPECT_EQ(screen.RowText(21), std::string(80, 'A'));
  EXPECT_EQ(screen.RowText(22), "B");
  EXPECT_EQ(screen.RowText(23), "");
}

TEST(Screen, Line25NeverScrolls) {
  Screen screen(24);
  screen.Write("BOTTOM");
  screen.LineEnd();  // scrolls lines 1 to 24, cursor to line 24, line 25 kept
  EXPECT_EQ(screen.row(), 23);
  EXPECT_EQ(screen.column(), 0);
  EXPECT_EQ(screen.RowText(24), "BOTTOM");
  screen.Write("NEXT");
  screen.LineEnd();
  EXPECT_EQ(screen.RowText(22), "NEXT");
  EXPECT_EQ(screen.RowText(24), "BOTTOM");
}

TEST(Screen, ControlBytes) {
  Screen screen;
  screen.Write("AB\tC");  // tab to column 8
  EXPECT_EQ(screen.RowText(0), "AB      C");
  screen.Write("\rX\nY");
  EXPECT_EQ(screen.RowText(1), "X");
  EXPECT_EQ(screen.RowText(2), "Y");
  screen.Write("\x1c\x1cZ");  // two places right
  EXPECT_EQ(screen.RowText(2), "Y  Z");
  screen.Write(
      "\x1d\x1d"
      "W");  // two left
  EXPECT_EQ(screen.RowText(2), "Y WZ");
  screen.Write(
      "\x1e"
      "U\x1f"
      "D");  // up, then down
  EXPECT_EQ(screen.RowText(1), "X  U");
  EXPECT_EQ(screen.RowText(2), "Y WZD");
  screen.Write("\x0bH");  // home
  EXPECT_EQ(screen.RowText(0), "HB      C");
  screen.Write(std::string("\x08\x1b\x00", 3));  // shown as glyphs
  EXPECT_EQ(screen.Cell(0, 1), 0x08);
  EXPECT_EQ(screen.Cell(0, 2), 0x1b);
  EXPECT_EQ(screen.Cell(0, 3), 0x00);
  screen.Write("\f");
  EXPECT_EQ(screen.RowText(0), "");
  EXPECT_EQ(screen.row(), 0);
}

TEST(Screen, TabAtColumn72WrapsToTheNextLine) {
  Screen screen;
  screen.Write(std::string(75, 'A') + "\t");
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 0);
}

TEST(Screen, ClearingBlanksLine25) {
  Screen screen(24);
  screen.Write("X");
  screen.Clear();
  EXPECT_EQ(screen.RowText(24), "");
  EXPECT_EQ(screen.row(), 0);
  EXPECT_EQ(screen.column(), 0);
}

}  // namespace
}  // namespace talven
