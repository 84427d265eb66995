#include "common/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace talven {
namespace {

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
