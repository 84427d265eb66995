#include "common/notice.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace talven {
namespace {

TEST(ClosingNotice, TwentyLinesFromATopOfAClearedScreen) {
  struct Case {
    const char* name;
    int indent;
  } cases[] = {{"VELDRA5", 31}, {"VELDRA1", 31}, {"VELDRA3", 31}, {"MIRELA", 31},
               {"MIRELO", 31},  {"TARRIN", 32},  {"SETUP", 32},   {"KOVIN2", 33}};
  for (const Case& c : cases) {
    Screen screen(10);
    screen.Write("old text");
    testing::ScriptedKeys keys;
    Console console(screen, keys);
    ShowClosingNotice(console, c.name);
    EXPECT_EQ(screen.RowText(0), std::string(c.indent, ' ') + c.name);
    EXPECT_EQ(screen.RowText(1).substr(0, 28), std::string(28, ' '));
    EXPECT_EQ(screen.RowText(1).size(), 28u + 14u);
    EXPECT_EQ(screen.RowText(2).find_first_not_of(' '), 22u);
    EXPECT_EQ(screen.RowText(3), "");
    for (int row : {4, 5, 6, 7, 8, 9, 11, 12, 17, 18, 19}) {
      EXPECT_NE(screen.RowText(row).front(), ' ') << row;
    }
    EXPECT_EQ(screen.RowText(10), "");
    EXPECT_EQ(screen.RowText(16), "");
    for (int row : {13, 14, 15}) {
      EXPECT_EQ(screen.RowText(row).find_first_not_of(' '), 20u) << row;
    }
    for (int row = 0; row < 20; ++row) EXPECT_LE(screen.RowText(row).size(), 73u) << row;
    EXPECT_EQ(screen.RowText(20), "");
    EXPECT_EQ(screen.row(), 20);
    EXPECT_EQ(screen.column(), 0);
  }
}

}  // namespace
}  // namespace talven
