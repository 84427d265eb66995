#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace talven {
namespace {

// A screen model wired to a renderer the way the terminal front end wires them.
class Rendered : public Display {
 public:
  explicit Rendered(int start_row = 0, TerminalGeometry geometry = {})
      : renderer(geometry), screen(start_row, this) {}
  void LineEnd(bool scrolled) override {
    if (scrolled) renderer.Scrolled();
  }
  void Clear() override { renderer.Cleared(); }
  std::string Render() { return renderer.Render(screen); }

  TerminalRenderer renderer;
  Screen screen;
};

std::string At(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

TEST(TerminalRenderer, WritesOnlyWhatChanged) {
  Rendered t(4);
  t.screen.Write("HELLO");
  EXPECT_EQ(t.Render(), At(5, 1) + "HELLO");
  EXPECT_EQ(t.Render(), "");
  t.screen.EraseBack();
  t.screen.EraseBack();
  EXPECT_EQ(t.Render(), At(5, 4) + "\x1b[K");
  t.screen.Put(11);  // cursor to line 1: a change in the middle of line 5 is written alone
  t.screen.Put(31);
  t.screen.Put(31);
  t.screen.Put(31);
  t.screen.Put(31);
  t.screen.Write("J");
  EXPECT_EQ(t.Render(), At(5, 1) + "J");
  t.screen.Put(28);
  t.screen.Put(28);
  t.screen.Write("X");
  EXPECT_EQ(t.Render(), At(5, 4) + "X");
  EXPECT_EQ(t.screen.RowText(4), "JELX");
}

TEST(TerminalRenderer, GlyphsOfCodePage437InUtf8) {
  Rendered t;
  t.screen.Write("\xdc\xdf\xdd\xde\x01\x08\x1b\xb0 A");
  EXPECT_EQ(t.Render(), At(1, 1) + "\u2584\u2580\u258c\u2590\u263a\u25d8\u2190\u2591 A");
}

TEST(TerminalRenderer, ClearingErasesEveryLine) {
  Rendered t(2);
  t.screen.Write("OLD");
  t.Render();
  t.screen.Clear();
  t.screen.Write("NEW");
  std::string expected = At(1, 1) + "NEW\x1b[K";
  for (int row = 2; row <= 25; ++row) expected += At(row, 1) + "\x1b[K";
  expected += At(1, 4);
  EXPECT_EQ(t.Render(), expected);
}

TEST(TerminalRenderer, ScrollingAtLine24AndLine25StaysPut) {
  Rendered t(22);
  t.screen.Write("A");
  t.screen.LineEnd();
  t.screen.Write("B");
  EXPECT_EQ(t.Render(), At(23, 1) + "A" + At(24, 1) + "B");
  t.screen.LineEnd();  // on line 24: lines 2 to 24 move up
  t.screen.Write("C");
  EXPECT_EQ(t.Render(), At(24, 1) + "\nC");
  EXPECT_EQ(t.screen.RowText(21), "A");

  Rendered bottom(24);  // a program that starts on line 25
  bottom.screen.Write("S");
  EXPECT_EQ(bottom.Render(), At(25, 1) + "S");
  bottom.screen.LineEnd();
  bottom.screen.LineEnd();
  bottom.screen.Write("T");
  EXPECT_EQ(bottom.Render(), At(24, 1) + "\n\nT");
  EXPECT_EQ(bottom.screen.RowText(24), "S");
}

TEST(TerminalRenderer, TheWrappedEightiethColumn) {
  Rendered t;
  t.screen.Write(std::string(80, 'A'));
  EXPECT_EQ(t.Render(), At(1, 1) + std::string(80, 'A') + At(2, 1));
  t.screen.Write(std::string(80, 'B'));  // 80 more: the wrap after row 2 leaves the cursor on row 3
  t.screen.LineEnd();
  EXPECT_EQ(t.Render(), std::string(80, 'B') + At(4, 1));

  // A wider terminal has no pending wrap: the cursor is addressed all the same.
  Rendered wide(0, {.height = 30, .width = 100});
  wide.screen.Write(std::string(80, 'A'));
  EXPECT_EQ(wide.Render(), At(1, 1) + std::string(80, 'A') + At(2, 1));
}

TEST(TerminalRenderer, ASmallerTerminalShowsWhatFits) {
  int start_row = 0;
  TerminalGeometry small = PlaceScreen(20, 40, 18, &start_row);
  Rendered t(start_row, small);
  EXPECT_EQ(t.renderer.Start(), "\x1b[0;37;40m\x1b[1;20r");
  t.screen.Write(std::string(50, 'x'));  // runs past column 40 and onto line 20
  t.screen.LineEnd();
  t.screen.Write("yz");
  EXPECT_EQ(t.Render(), At(19, 1) + std::string(40, 'x') + At(20, 1) + "yz");
  t.screen.LineEnd();  // line 21 is below the terminal: nothing shows, the cursor stays inside
  t.screen.Write("hidden");
  EXPECT_EQ(t.Render(), At(20, 7));
}

TEST(TerminalRenderer, PlacingTheScreen) {
  struct Case {
    int height, width, cursor_row;
    int top, rows, columns, start_row;
  };
  const Case cases[] = {
      {25, 80, 10, 0, 25, 80, 10},
      {50, 132, 3, 3, 25, 80, 0},    // room below the cursor: line 1 is
                                     // the cursor's row
      {50, 80, 49, 25, 25, 80, 24},  // cursor on the last row: as low as the screen fits
      {40, 80, 20, 15, 25, 80, 5},
      {24, 80, 23, 0, 24, 80, 23},
      {10, 40, 0, 0, 10, 40, 0},
  };
  for (const Case& c : cases) {
    int start_row = -1;
    TerminalGeometry g = PlaceScreen(c.height, c.width, c.cursor_row, &start_row);
    EXPECT_EQ(g.top, c.top) << c.height << " " << c.cursor_row;
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_EQ(start_row, c.start_row);
  }
}

TEST(TerminalRenderer, StartAndFinishOnATallTerminal) {
  int start_row = 0;
  Rendered t(0, PlaceScreen(50, 80, 3, &start_row));
  EXPECT_EQ(t.renderer.Start(), "\x1b[0;37;40m\x1b[4;27r");
  t.screen.Write("ONE");
  t.screen.LineEnd();
  EXPECT_EQ(t.renderer.Finish(t.screen), "\x1b[r\x1b[0m" + At(5, 1));
  t.screen.Write("TWO");  // the cursor after text: the next line is below it
  EXPECT_EQ(t.renderer.Finish(t.screen), "\x1b[r\x1b[0m" + At(6, 1));
  t.screen.Put(11);
  EXPECT_EQ(t.renderer.Finish(t.screen), "\x1b[r\x1b[0m" + At(6, 1));
}

TEST(TerminalRenderer, FinishBelowLine25ScrollsTheWholeTerminal) {
  Rendered t(24);
  t.screen.Write("STATUS");
  EXPECT_EQ(t.renderer.Finish(t.screen), "\x1b[r\x1b[0m" + At(25, 1) + "\r\n");
  Rendered blank(3);
  EXPECT_EQ(blank.renderer.Finish(blank.screen), "\x1b[r\x1b[0m" + At(4, 1));
}

TEST(TerminalRenderer, ResizeDrawsEverythingAgain) {
  Rendered t(0);
  t.screen.Write("AB");
  t.Render();
  EXPECT_EQ(t.renderer.Resize(30, 90), "\x1b[0;37;40m\x1b[1;24r");
  std::string expected = At(1, 1) + "AB\x1b[K";
  for (int row = 2; row <= 25; ++row) expected += At(row, 1) + "\x1b[K";
  expected += At(1, 3);
  EXPECT_EQ(t.Render(), expected);
}

}  // namespace
}  // namespace talven
