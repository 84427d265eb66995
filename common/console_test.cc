#include "common/console.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fakes.h"

namespace talven {
namespace {

using testing::ScriptedKeys;

struct Fixture {
  explicit Fixture(std::string_view keys = "") : keys(keys), console(screen, this->keys) {}
  Screen screen;
  ScriptedKeys keys;
  Console console;
};

TEST(ConsoleWrapRule, ItemsThatDoNotFitMoveToANewLine) {
  Fixture f;
  f.console.Print({std::string(80, 'A')});  // fills the line: the line end adds an empty line
  EXPECT_EQ(f.screen.row(), 2);
  f.console.Print({std::string(81, 'B')});  // first moves to a new line, then runs on
  EXPECT_EQ(f.screen.RowText(2), "");
  EXPECT_EQ(f.screen.RowText(3), std::string(80, 'B'));
  EXPECT_EQ(f.screen.RowText(4), "B");
  f.console.Print({"", std::string(40, 'C'), std::string(40, 'D')}, End::kNone);
  EXPECT_EQ(f.screen.RowText(5), std::string(40, 'C') + std::string(40, 'D'));
  EXPECT_EQ(f.screen.row(), 6);
}

TEST(ConsoleWrapRule, ANumberItemNeedsItsTrailingBlank) {
  Fixture f;
  f.console.Print({std::string(75, '.'), Num{123}}, End::kNone);  // 75 + 5 = 80 fits
  EXPECT_EQ(f.screen.RowText(0), std::string(75, '.') + " 123");
  EXPECT_EQ(f.screen.row(), 1);
  Fixture g;
  g.console.Print({std::string(76, '.'), Num{123}}, End::kNone);
  EXPECT_EQ(g.screen.RowText(0), std::string(76, '.'));
  EXPECT_EQ(g.screen.RowText(1), " 123");
  Fixture h;
  h.console.Print({Num{-3}, Num{7}});
  EXPECT_EQ(h.screen.RowText(0), "-3  7");
}

TEST(ConsoleWrapRule, ScreenTabs) {
  struct Case {
    int start;
    int tab;
    int row;
    int column;
  } cases[] = {
      {1, 27, 0, 26}, {30, 22, 1, 21}, {5, 0, 1, 0},    {5, 257, 1, 0},
      {5, 6, 0, 5},   {0, 81, 0, 0},   {0, 100, 0, 19},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.console.Print({std::string(c.start, 'x'), Tab{c.tab}}, End::kNone);
    EXPECT_EQ(f.screen.row(), c.row) << c.start << " " << c.tab;
    EXPECT_EQ(f.screen.column(), c.column) << c.start << " " << c.tab;
  }
}

TEST(LineEditing, KeysOfTheEditor) {
  struct Case {
    const char* keys;
    const char* line;
  } cases[] = {
      {"AB\bC\r", "AC"},
      {"AB\x01\x01\x01Z\r", "Z"},
      {"ABC\x1bXY\r", "XY"},
      {"\b\x1b\r", ""},
      {"A\tB\x7f\xe9"
       "C\r",
       "ABC"},  // Tab and bytes 127 and above are ignored
      {"  x, \"q\"  \r", "  x, \"q\"  "},
  };
  for (const Case& c : cases) {
    Fixture f(c.keys);
    EXPECT_EQ(f.console.LineInput("> "), c.line) << c.keys;
    std::string shown = std::string("> ") + c.line;
    EXPECT_EQ(f.screen.RowText(0), shown.erase(shown.find_last_not_of(' ') + 1)) << c.keys;
    EXPECT_EQ(f.screen.row(), 1);
  }
}

TEST(LineEditing, At255CharactersFurtherKeysAreIgnored) {
  Fixture f(std::string(256, 'K') + "\bZ\r");
  std::string line = f.console.LineInput("");
  EXPECT_EQ(line, std::string(254, 'K') + "Z");
}

TEST(LineEditing, BackspaceGoesBackOverAWrappedEcho) {
  Fixture f(std::string(4, 'x') + "\b\b\r");
  f.console.Print({std::string(78, '-')}, End::kNone);
  std::string line = f.console.LineInput("");
  EXPECT_EQ(line, "xx");
  EXPECT_EQ(f.screen.RowText(0), std::string(78, '-') + "xx");
  EXPECT_EQ(f.screen.RowText(1), "");
  EXPECT_EQ(f.screen.row(), 2);  // Enter on the cleared second line
}

TEST(LineEditing, InputThatEndsWhileAnEntryWaits) {
  Fixture f("12");
  EXPECT_THROW(f.console.InputNumber("WHAT NUMBER "), InputEnded);
}

TEST(PromptedEntry, TextItems) {
  struct Case {
    const char* typed;
    const char* item;
  } cases[] = {
      {"   \"AB\" ,X", "AB"},
      {"  AB ,X", "AB "},
      {"  YES  ", "YES  "},
      {"SMITH, JOHN", "SMITH"},
      {"", ""},
      {"    ", ""},
      {"\"open quote", "open quote"},
      {"a\"b\"", "a\"b\""},
  };
  for (const Case& c : cases) {
    Fixture f(std::string(c.typed) + "\r");
    EXPECT_EQ(f.console.InputText("WHAT ENTRY "), c.item) << c.typed;
    std::string shown = "WHAT ENTRY ? " + std::string(c.typed);
    EXPECT_EQ(f.screen.RowText(0), shown.erase(shown.find_last_not_of(' ') + 1));
  }
}

TEST(PromptedEntry, NumericItems) {
  struct Case {
    const char* typed;
    float value;
  } cases[] = {{"", 0},       {"   ", 0},    {"abc", 0},  {"-", 0},     {".", 0},
               {"5E", 0},     {"5X", 5},     {"5 6", 5},  {"12,5", 12}, {"&HFFFF", -1},
               {"1E3", 1000}, {"1d3", 1000}, {"  42", 42}};
  for (const Case& c : cases) {
    Fixture f(std::string(c.typed) + "\r");
    EXPECT_EQ(f.console.InputNumber("N "), c.value) << c.typed;
  }
}

TEST(ErrorReport, ErrorNumberAndPosition) {
  Fixture f;
  f.console.Print({"WHAT ENTRY ? X"}, End::kNone);
  f.console.ShowErrorReport(RunError(53, 120));
  EXPECT_EQ(f.screen.RowText(0), "WHAT ENTRY ? X");
  EXPECT_EQ(f.screen.RowText(1), "Error 53  at pgm-ctr: 120");
  EXPECT_EQ(f.screen.column(), 26);  // the blank after the position is written
}

TEST(ErrorReport, PositionIsTheLineOfTheCallingStatement) {
  int line = 0;
  try {
    line = __LINE__, RaiseError(61);
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 61);
    EXPECT_EQ(error.position(), line);
  }
}

}  // namespace
}  // namespace talven
