#include "platform/terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"

namespace talven::terminal {
namespace {

// A screen model wired to a renderer the way the terminal front end wires them.
class Rendered : public Display {
 public:
  explicit Rendered(int start_row = 0, TerminalGeometry geometry = {})
      : renderer(geometry, start_row), screen(start_row, this) {}
  void LineEnd(bool scrolled) override {
    if (scrolled) renderer.Scrolled();
  }
  void Clear() override { renderer.Cleared(); }
  std::string Render() { return renderer.Render(screen); }

  TerminalRenderer renderer;
  Screen screen;
};

// The part of a VT100 that the renderer's codes use: glyphs in UTF-8 with the pending wrap of
// the last column, CR, LF (scrolling at the bottom of the region), cursor position, erase to
// the end of the line and of the screen, the scrolling region; colours are ignored.
class Vt {
 public:
  Vt(int height, int width)
      : height_(height),
        width_(width),
        bottom_(height - 1),
        cells_(height, std::vector<std::string>(width, " ")) {}

  void Apply(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (byte == '\r') {
        column_ = 0;
        pending_ = false;
        ++i;
      } else if (byte == '\n') {
        LineFeed();
        ++i;
      } else if (byte < 0x20) {
        ++i;  // BEL and the like
      } else {
        size_t size = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
        Glyph(bytes.substr(i, size));
        i += size;
      }
    }
  }
  const std::string& Cell(int row, int column) const { return cells_[row][column]; }
  void Set(int row, const std::string& text) {
    for (size_t c = 0; c < text.size(); ++c) cells_[row][c] = std::string(1, text[c]);
  }
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  void LineFeed() {
    pending_ = false;
    if (row_ == bottom_) {
      for (int r = top_; r < bottom_; ++r) cells_[r] = cells_[r + 1];
      cells_[bottom_].assign(width_, " ");
    } else if (row_ < height_ - 1) {
      ++row_;
    }
  }
  void Glyph(const std::string& glyph) {
    if (pending_) {
      column_ = 0;
      LineFeed();
    }
    cells_[row_][column_] = glyph;
    if (column_ == width_ - 1) {
      pending_ = true;
    } else {
      ++column_;
    }
  }
  void Control(const std::string& parameters, char final) {
    std::vector<int> numbers;
    size_t pos = 0;
    while (pos <= parameters.size() && !parameters.empty()) {
      size_t semicolon = parameters.find(';', pos);
      if (semicolon == std::string::npos) semicolon = parameters.size();
      numbers.push_back(std::atoi(parameters.substr(pos, semicolon - pos).c_str()));
      pos = semicolon + 1;
    }
    auto number = [&](size_t k, int otherwise) {
      return k < numbers.size() && numbers[k] > 0 ? numbers[k] : otherwise;
    };
    pending_ = false;
    switch (final) {
      case 'H':
        row_ = number(0, 1) - 1;
        column_ = number(1, 1) - 1;
        break;
      case 'K':
        for (int c = column_; c < width_; ++c) cells_[row_][c] = " ";
        break;
      case 'J':
        for (int r = row_; r < height_; ++r) {
          for (int c = (r == row_ && parameters != "2" ? column_ : 0); c < width_; ++c) {
            cells_[r][c] = " ";
          }
        }
        if (parameters == "2") {
          for (int r = 0; r < row_; ++r) cells_[r].assign(width_, " ");
        }
        break;
      case 'r':
        top_ = number(0, 1) - 1;
        bottom_ = number(1, height_) - 1;
        row_ = column_ = 0;
        break;
      default:
        break;  // colours
    }
  }

  int height_;
  int width_;
  int top_ = 0;
  int bottom_;
  int row_ = 0;
  int column_ = 0;
  bool pending_ = false;
  std::vector<std::vector<std::string>> cells_;
};

// The terminal shows the model: every cell of the lines it shows, and the cursor.
void ExpectShows(const Vt& vt, const Rendered& t, int top, const std::string& step) {
  for (int r = 0; r < t.renderer.geometry().rows; ++r) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      std::string glyph;
      AppendGlyphUtf8(t.screen.Cell(r, c), glyph);
      ASSERT_EQ(vt.Cell(top + r, c), glyph) << step << ": line " << r + 1 << " column " << c + 1;
    }
  }
  ASSERT_EQ(vt.row(), top + t.screen.row()) << step;
  ASSERT_EQ(vt.column(), t.screen.column()) << step;
}

TEST(TerminalRenderer, TheTerminalShowsTheModelAfterEveryStep) {
  // Writes, wraps, line ends (scrolling at lines 24 and 25), clears, erasing and the cursor
  // codes, drawn after each step onto a VT100 that showed lines of the shell before.
  for (int start_row : {0, 9, 24}) {
    Rendered t(start_row);
    Vt vt(25, 80);
    vt.Apply(t.renderer.Start());
    uint32_t random = 12345;
    auto next = [&](uint32_t bound) {
      random = random * 1103515245 + 12345;
      return (random >> 16) % bound;
    };
    for (int step = 0; step < 600; ++step) {
      switch (next(10)) {
        case 0:
        case 1:
        case 2:
          t.screen.Write(std::string(next(90), static_cast<char>('A' + next(26))));
          break;
        case 3:
          t.screen.Write("\xdc\xdf\xb3\x01 \xe9");
          break;
        case 4:
        case 5:
          t.screen.LineEnd();
          break;
        case 6:
          if (next(8) == 0) t.screen.Clear();
          break;
        case 7:
          for (uint32_t n = next(5); n > 0; --n) t.screen.EraseBack();
          break;
        default:
          t.screen.Put(static_cast<uint8_t>(std::string_view("\x0b\x1c\x1d\x1e\x1f\t")[next(6)]));
      }
      if (next(3) == 0) {
        vt.Apply(t.Render());
        ExpectShows(vt, t, 0,
                    "start " + std::to_string(start_row) + " step " + std::to_string(step));
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(TerminalRenderer, TheShellsLinesStayUntilTheProgramClears) {
  Rendered t(3);
  Vt vt(25, 80);
  vt.Set(0, "$ VELDRA3");
  vt.Apply(t.renderer.Start());
  t.screen.Write("HELLO");
  vt.Apply(t.Render());
  EXPECT_EQ(vt.Cell(0, 2), "V");
  t.screen.Clear();
  vt.Apply(t.Render());
  EXPECT_EQ(vt.Cell(0, 2), " ");
  ExpectShows(vt, t, 0, "cleared");
}

TEST(TerminalRenderer, OnlyTheDifferenceIsSent) {
  struct Case {
    const char* what;
    size_t most_bytes;
  };
  // A screen of text, cleared and written again with one line changed.
  Rendered t(0);
  auto draw = [&](const std::string& changed) {
    t.screen.Clear();
    for (int r = 0; r < 20; ++r) {
      t.screen.Write(r == 7 ? changed : "HELP TEXT LINE " + std::to_string(r) + " OF THE COMMANDS");
      t.screen.LineEnd();
    }
    t.screen.Write("WHAT COMMAND ? ");
  };
  draw("first");
  t.Render();
  draw("first");
  EXPECT_EQ(t.Render(), "");  // the same screen again: nothing
  draw("second");
  EXPECT_EQ(t.Render(), "\x1b[8Hsecond\x1b[21;16H");

  // A clear with nothing below: one erase for all the blank lines.
  t.screen.Clear();
  t.screen.Write("X");
  EXPECT_EQ(t.Render(), "\x1b[2H\x1b[J\x1b[1HX\x1b[K");

  // Echoed keys: one byte each.
  t.screen.Write("ABC");
  EXPECT_EQ(t.Render(), "ABC");
  t.screen.EraseBack();
  EXPECT_EQ(t.Render(), "\x1b[1;4H\x1b[K");
}

TEST(TerminalRenderer, GlyphsInTheTerminalsCharacterSet) {
  const std::string glyphs = "\xdc\xdf\xdd\xde\x01\x08\x1b\xb0 A\x82\xc9";
  Rendered utf8;
  utf8.screen.Write(glyphs);
  EXPECT_EQ(utf8.Render(),
            "\x1b[2H\x1b[J\x1b[1H\u2584\u2580\u258c\u2590\u263a\u25d8\u2190\u2591 A\u00e9\u2554"
            "\x1b[K");

  struct Case {
    const char* codeset;
    std::string shown;
  };
  const Case cases[] = {
      // Latin-1 has the e with acute accent (0xE9) but none of the blocks or box lines.
      {"ISO-8859-1", "_^[]oo<. A\xe9+"},
      {"ANSI_X3.4-1968", "_^[]oo<. Ae+"},
      // KOI8-R has the blocks and box lines, some of them at bytes 0x80 to 0x9F: look-alikes.
      {"KOI8-R", ""},
  };
  for (const Case& c : cases) {
    GlyphForms forms = GlyphFormsFor(c.codeset);
    std::string shown;
    for (char g : glyphs) shown += forms[static_cast<uint8_t>(g)];
    if (!c.shown.empty()) {
      EXPECT_EQ(shown, c.shown) << c.codeset;
    }
    for (int byte = 0; byte < 256; ++byte) {
      ASSERT_EQ(forms[byte].size(), 1u) << c.codeset << " " << byte;
      auto b = static_cast<uint8_t>(forms[byte][0]);
      EXPECT_TRUE(b >= 0x20 && !(b >= 0x7f && b <= 0x9f)) << c.codeset << " " << byte;
    }
  }
}

TEST(TerminalRenderer, ScrollingAtLine24AndLine25StaysPut) {
  Rendered t(22);
  Vt vt(25, 80);
  vt.Apply(t.renderer.Start());
  t.screen.Write("A");
  t.screen.LineEnd();
  t.screen.Write("B");
  vt.Apply(t.Render());
  t.screen.LineEnd();  // on line 24: lines 2 to 24 move up, the terminal scrolls its region
  t.screen.Write("C");
  EXPECT_EQ(t.Render(), "\r\nC");
  EXPECT_EQ(t.screen.RowText(21), "A");

  Rendered bottom(24);  // a program that starts on line 25
  bottom.screen.Write("S");
  EXPECT_EQ(bottom.Render(), "\x1b[25HS\x1b[K");
  bottom.screen.LineEnd();
  bottom.screen.LineEnd();
  bottom.screen.Write("T");
  EXPECT_EQ(bottom.Render(), "\x1b[24H\n\nT");
  EXPECT_EQ(bottom.screen.RowText(24), "S");
}

TEST(TerminalRenderer, ATooSmallTerminalAsksToBeEnlarged) {
  int start_row = 0;
  Rendered t(0, PlaceScreen(20, 60, 0, &start_row));
  EXPECT_TRUE(t.renderer.too_small());
  t.screen.Write("HIDDEN");
  Vt vt(20, 60);
  vt.Apply(t.Render());
  std::string first_line;
  for (int c = 0; c < 60; ++c) first_line += vt.Cell(0, c);
  EXPECT_EQ(first_line.substr(0, first_line.find_last_not_of(' ') + 1),
            "This window has 60 columns and 20 lines; the program needs");
  EXPECT_EQ(t.Render(), "");  // asked once
  EXPECT_EQ(t.renderer.Resize(25, 80), "\x1b[0;37;40m\x1b[1;24r");
  EXPECT_FALSE(t.renderer.too_small());
  Vt big(25, 80);
  big.Apply(t.Render());
  ExpectShows(big, t, 0, "enlarged");
  // 80x24 is large enough: line 25 is used only by a program that starts there.
  EXPECT_EQ(t.renderer.Resize(24, 80), "\x1b[0;37;40m\x1b[1;24r");
  EXPECT_FALSE(t.renderer.too_small());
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
  TerminalGeometry tall = PlaceScreen(50, 80, 3, &start_row);
  Rendered t(0, tall);
  EXPECT_EQ(t.renderer.Start(), "\x1b[0;37;40m\x1b[4;27r");
  t.screen.Write("ONE");
  t.screen.LineEnd();
  EXPECT_EQ(t.renderer.Finish(t.screen), "\x1b[r\x1b[0m\x1b[5H");
  t.screen.Write("TWO");  // the cursor after text: the next line is below it
  EXPECT_EQ(t.renderer.Finish(t.screen), "\x1b[r\x1b[0m\x1b[6H");
  t.screen.Put(11);
  EXPECT_EQ(t.renderer.Finish(t.screen), "\x1b[r\x1b[0m\x1b[6H");
  // The screen does not reach the terminal's last row: each blank line is erased by itself,
  // so that what stands below the screen stays.
  Vt vt(50, 80);
  vt.Set(40, "BELOW");
  vt.Apply(t.renderer.Start());
  vt.Apply(t.Render());
  EXPECT_EQ(vt.Cell(40, 0), "B");
  ExpectShows(vt, t, 3, "tall");
}

TEST(TerminalRenderer, FinishBelowLine25ScrollsTheWholeTerminal) {
  Rendered t(24);
  t.screen.Write("STATUS");
  EXPECT_EQ(t.renderer.Finish(t.screen), "\x1b[r\x1b[0m\x1b[25H\r\n");
  Rendered blank(3);
  EXPECT_EQ(blank.renderer.Finish(blank.screen), "\x1b[r\x1b[0m\x1b[4H");
}

TEST(TerminalRenderer, ResizeDrawsEverythingAgain) {
  Rendered t(0);
  t.screen.Write("AB");
  t.Render();
  EXPECT_EQ(t.renderer.Resize(30, 90), "\x1b[0;37;40m\x1b[1;24r");
  Vt vt(30, 90);
  for (int r = 0; r < 30; ++r) vt.Set(r, std::string(90, '?'));
  vt.Apply(t.Render());
  ExpectShows(vt, t, 0, "resized");
}

}  // namespace
}  // namespace talven::terminal
