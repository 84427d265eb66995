#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cmdsend/command_list.h"
#include "cmdsend/parameter_commands.h"
#include "cmdsend/programs.h"
#include "cmdsend/tarrin_test_support.h"
#include "platform/files/posix_disk.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::cmdsend {
namespace {

using testing::Hex;
using testing::ProgramHarness;
using testing::ScopedTempDir;

constexpr const char* kCommandPrompt = "WHAT IS THE NUMBER OF THE COMMAND YOU WANT TO SEND ? ";

using testing::Repeat;

// A list file of 150 items "C1" to "C150", some of them replaced.
std::string ListFile(std::initializer_list<std::pair<int, std::string>> replaced = {}) {
  std::string file;
  for (int k = 1; k <= 150; ++k) {
    std::string item = "C" + std::to_string(k);
    for (const auto& [number, text] : replaced) {
      if (number == k) item = text;
    }
    file += item + "\r\n";
  }
  return file;
}

// ESC followed by a command text.
std::string Esc(std::string_view text) { return "\x1b" + std::string(text); }

std::string ErrorReportOf(ProgramHarness& h) {
  return h.screen().RowText(h.screen().row()).substr(0, 21);
}

TEST(Tarrin, FirstScreenIsTheHelpTextAndTheQuestion) {
  ProgramHarness h;
  h.screen().Write("C:\\>TARRIN");
  EXPECT_EQ(h.Run(RunTarrin), 2);  // input ended at the question
  EXPECT_EQ(h.ScreenText(), HelpScreen() + "\n");
  EXPECT_EQ(h.printed(), "");
}

TEST(Tarrin, EmptyNumberQuitsWithTheClosingNotice) {
  for (const char* typed : {"\r", "0\r", "abc\r", "   \r"}) {
    ProgramHarness h(typed);
    EXPECT_EQ(h.Run(RunTarrin), 0) << typed;
    EXPECT_EQ(h.screen().RowText(0), std::string(32, ' ') + "TARRIN") << typed;
    EXPECT_EQ(h.screen().row(), 20);
    EXPECT_EQ(h.screen().column(), 0);
    EXPECT_EQ(h.printed(), "");
  }
}

// Given no MERLOX, each parameter command sends ESC, prefix, the answer as typed, final letter.
TEST(Tarrin, ParameterCommandsSendTheAnswerAsTyped) {
  struct Case {
    const char* typed;
    const char* hex;
  } cases[] = {
      {"35\r12\r", "1B 28 73 31 32 56"},
      {"54\r6\r", "1B 26 6C 36 44"},
      {"34\r16.67\r", "1B 28 73 31 36 2E 36 37 48"},
      {"34\r\r", "1B 28 73 48"},
      {"34\r10,5\r", "1B 28 73 31 30 48"},
      {"34\r10 \r", "1B 28 73 31 30 20 48"},
      {"34\r   10\r", "1B 28 73 31 30 48"},
      {"64\r-5\r", "1B 26 61 2D 35 4C"},
      {"65\r200\r", "1B 26 61 32 30 30 4D"},
      {"90\r100\r", "1B 2A 62 31 30 30 57"},
      {"132\r5\r", "1B 28 35 58"},
      {"138\r3\r", "1B 29 33 40"},
      {"123\rab\r", "1B 2A 63 61 62 44"},
      {"67\r\r", ""},
      {"67\r66\r", "1B 26 6C 36 36 50"},
      {"34.0\r8\r", "1B 28 73 38 48"},
  };
  for (const Case& c : cases) {
    ProgramHarness h(std::string(c.typed) + "\r");
    EXPECT_EQ(h.Run(RunTarrin), 0) << c.typed;
    EXPECT_EQ(h.printed(), Hex(c.hex)) << c.typed;
  }
}

// The published table of the parameter commands, row by row as it is written down: number, PCL
// command, screen text, question, prefix, final letter.
constexpr std::string_view kParameterCommandTable = R"table(
| 34 | primary pitch, characters per inch | none | "HOW MANY CHARACTERS PER INCH " | "(s" | "H" |
| 35 | primary height, in points (1/72 inch) | none | "HOW MANY 1/72's HIGH DO YOU WANT THE CHARACTERS " | "(s" | "V" |
| 54 | line spacing, lines per inch | none | "HOW MANY LINES PER INCH " | "&l" | "D" |
| 64 | left margin, column | left margin | "WHAT COLUMN # DO YOU WANT AS THE LEFT MARGIN " | "&a" | "L" |
| 65 | right margin, column | right margin | "WHAT COLUMN # DO YOU WANT AS THE RIGHT MARGIN " | "&a" | "M" |
| 66 | top margin, lines | top margin | "WHAT LINE # DO YOU WANT AS THE TOP MARGIN " | "&l" | "E" |
| 67 | page length, lines | page length | "HOW MANY LINES " | "&l" | "P" |
| 68 | vertical motion index, 1/48 inch | none | "HOW MANY 1/48's OF AN INCH " | "&l" | "C" |
| 70 | vertical cursor position, row | none | "WHAT ROW NUMBER " | "&a" | "R" |
| 71 | horizontal cursor position, column | none | "WHAT COLUMN NUMBER " | "&a" | "C" |
| 72 | horizontal cursor position, decipoints | none | "HOW MANY DECIPOINTS TO THE RIGHT OF THE LEFT MARGIN " | "&a" | "H" |
| 73 | vertical cursor position, decipoints | none | "HOW MANY DECIPOINTS DOWN FROM THE TOP MARGIN " | "&a" | "V" |
| 74 | horizontal cursor position, dots | none | "HOW MANY DOTS TO THE RIGHT OF THE LEFT MARGIN " | "*p" | "X" |
| 75 | vertical cursor position, dots | none | "HOW MANY DOTS DOWN FROM THE TOP MARGIN " | "*p" | "Y" |
| 76 | horizontal motion index, 1/120 inch | none | "HOW MANY 1/120 OF AN INCH " | "&k" | "H" |
| 81 | raster graphics width, pixels | none | "HOW MANY PIXELS " | "*r" | "S" |
| 82 | raster graphics X offset, dots | none | "HOW MANY DOTS FOR X OFFSET " | "*b" | "X" |
| 83 | raster graphics Y offset, dots | none | "HOW MANY DOTS FOR Y OFFSET " | "*b" | "Y" |
| 90 | transfer raster graphics, byte count | none | "HOW MANY BYTES FOR TRANSFER GRAPHICS " | "*b" | "W" |
| 104 | transparent print data, byte count | none | "HOW MANY BYTES FOR TRANFER PRINT DATA " | "&p" | "X" |
| 123 | font ID | none | "FONT ID# " | "*c" | "D" |
| 124 | character code | none | "ASCII CODE # " | "*c" | "E" |
| 130 | create font (font header), byte count | none | "# BYTES FOR CREAT FONT " | ")s" | "W" |
| 131 | download character, byte count | none | "# BYTES FOR DOWNLOAD CHR. " | "(s" | "W" |
| 132 | primary font: the soft font with this font ID | none | "ID # FOR SELECT PRIMARY " | "(" | "X" |
| 133 | secondary font: the soft font with this font ID | none | "ID # FOR SELECT SECONDARY " | ")" | "X" |
| 134 | primary font default | none | "WHAT # " | "(" | "@" |
| 138 | secondary font default | none | "WHAT # " | ")" | "@" |
)table";

struct TableRow {
  std::string number;
  std::string screen_text;
  std::string question;
  std::string prefix;
  std::string final_letter;
};

// The cells of a row "| a | b | ... |", with the double quotes around a quoted cell removed.
std::vector<std::string> Cells(std::string_view row) {
  std::vector<std::string> cells;
  row.remove_prefix(2);  // "| "
  for (size_t end; (end = row.find(" | ")) != std::string_view::npos || row.size() > 2;) {
    if (end == std::string_view::npos) end = row.size() - 2;  // " |" closes the row
    std::string cell(row.substr(0, end));
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
      cell = cell.substr(1, cell.size() - 2);
    }
    cells.push_back(cell);
    row.remove_prefix(std::min(row.size(), end + 3));
  }
  return cells;
}

std::vector<TableRow> ParameterCommandTable() {
  std::vector<TableRow> rows;
  std::string_view table = kParameterCommandTable;
  for (size_t end; (end = table.find('\n')) != std::string_view::npos;
       table.remove_prefix(end + 1)) {
    if (end == 0) continue;
    std::vector<std::string> cells = Cells(table.substr(0, end));
    EXPECT_EQ(cells.size(), 6u) << table.substr(0, end);
    if (cells.size() != 6) continue;
    rows.push_back({cells[0], cells[2], cells[3], cells[4], cells[5]});
  }
  return rows;
}

TEST(Tarrin, EveryParameterCommandAsksItsQuestionAndSendsItsCommand) {
  const std::vector<TableRow> table = ParameterCommandTable();
  ASSERT_EQ(table.size(), 28u);
  EXPECT_EQ(std::ranges::count(ParameterCommands(), Sends::kComposed, &ParameterCommand::sends),
            std::ssize(table));
  for (const TableRow& row : table) {
    ProgramHarness h(row.number + "\r7\r");
    EXPECT_EQ(h.Run(RunTarrin), 2) << row.number;  // input ended at the next cycle's question
    EXPECT_EQ(h.printed(), "\x1b" + row.prefix + "7" + row.final_letter) << row.number;

    ProgramHarness asked(row.number + "\r7");
    asked.Run(RunTarrin);
    const Screen& screen = asked.screen();
    EXPECT_EQ(screen.RowText(screen.row()), row.question + "? 7") << row.number;
    if (row.screen_text == "none") {  // the question follows the command-number line
      EXPECT_EQ(screen.RowText(screen.row() - 1), kCommandPrompt + row.number) << row.number;
    }
  }
}

TEST(Tarrin, MarginAndPageCommandsShowTheirTextBeforeTheQuestion) {
  struct Case {
    const char* number;
    const char* text;
    const char* question;
  } cases[] = {
      {"64",
       "The farthest left the left margin can be set is column 0, which is also\n"
       "the default.\n",
       "WHAT COLUMN # DO YOU WANT AS THE LEFT MARGIN ?"},
      {"65",
       "The default setting for the right margin is column 79 (which gives an\n"
       "80 column page in conjunction with the default left margin setting of\n"
       "column 0).\n",
       "WHAT COLUMN # DO YOU WANT AS THE RIGHT MARGIN ?"},
      {"66",
       "If you are also changing the left or right margins, they must have\n"
       "been done first. Zero (0) is the minimum setting here.\n",
       "WHAT LINE # DO YOU WANT AS THE TOP MARGIN ?"},
      {"67",
       "If you are also changing the left, right or top margins, they must have\n"
       "been done first. Use the enter key to start over.\n",
       "HOW MANY LINES ?"},
  };
  for (const Case& c : cases) {
    ProgramHarness h(std::string(c.number) + "\r");
    EXPECT_EQ(h.Run(RunTarrin), 2);
    // The help text scrolls up by the lines that follow it; compare the bottom of the screen.
    std::string screen = h.ScreenText();
    std::string tail =
        std::string(kCommandPrompt) + c.number + "\n" + c.text + "\n" + c.question + "\n";
    ASSERT_GE(screen.size(), tail.size());
    EXPECT_EQ(screen.substr(screen.size() - tail.size()), tail) << c.number;
  }
}

TEST(Tarrin, PageLengthWithAnEmptyAnswerStartsTheCycleAgain) {
  ProgramHarness h("67\r\r");
  EXPECT_EQ(h.Run(RunTarrin), 2);
  EXPECT_EQ(h.ScreenText(), HelpScreen() + "\n");
  EXPECT_EQ(h.printed(), "");
}

TEST(Tarrin, ListPathSendsTheEntryOfTheRoundedNumber) {
  struct Case {
    const char* typed;
    std::string sent;
  } cases[] = {
      {"12\r", Hex("1B 26 6C 36 44")},
      {"34.4\r", "\x1b(s34H"},            // not command 34: entry 34 as stored
      {"11.5\r", Hex("1B 26 6C 36 44")},  // a half goes to the even neighbour
      {"0.3\r", "\x1b"},                  // entry 0 is always empty
      {"-0.4\r", "\x1b"},
      {"150\r", Esc("C150")},
      {"150.5\r", Esc("C150")},
      {"2\r", Esc("a, b")},
      {"60\r25\r", Esc("C60")},  // the answer of command 60 is not used
  };
  for (const Case& c : cases) {
    ProgramHarness h(std::string(c.typed) + "\r");
    h.dir().WriteFile("MERLOX", ListFile({{2, "\"a, b\""}, {12, "&l6D"}, {34, "(s34H"}}));
    EXPECT_EQ(h.Run(RunTarrin), 0) << c.typed;
    EXPECT_EQ(h.printed(), c.sent) << c.typed;
  }
}

TEST(Tarrin, ListItemsSeparatedByCommasAndAShortList) {
  struct Case {
    const char* merlox;
    const char* typed;
    std::string sent;
  } cases[] = {
      {"&l6D,(s10H,E\r\n", "2\r", "\x1b(s10H"},
      {"&l6D,(s10H,E\r\n", "3\r", Esc("E")},
      {"&l6D,(s10H,E\r\n", "4\r", "\x1b"},  // fewer items than the number
      {"&l6D\r\n", "100\r", "\x1b"},
      {"", "1\r", "\x1b"},
      {"  &l6D  ,x\r\n", "1\r", Esc("&l6D  ")},  // as the item reading delivers it
  };
  for (const Case& c : cases) {
    ProgramHarness h(std::string(c.typed) + "\r");
    h.dir().WriteFile("MERLOX", c.merlox);
    EXPECT_EQ(h.Run(RunTarrin), 0) << c.merlox << " / " << c.typed;
    EXPECT_EQ(h.printed(), c.sent) << c.merlox << " / " << c.typed;
  }
}

TEST(Tarrin, LastItemWithoutLineEndStopsBeforeAnythingIsSent) {
  ProgramHarness h("1\r\r");
  h.dir().WriteFile("MERLOX", "&l6D\r\n(s10H");
  EXPECT_EQ(h.Run(RunTarrin), 1);
  EXPECT_EQ(ErrorReportOf(h), "Error 62  at pgm-ctr:");
  EXPECT_EQ(h.printed(), "");
  EXPECT_EQ(h.ScreenText().find(std::string(32, ' ') + "TARRIN"), std::string::npos);
}

TEST(Tarrin, OnlyTheFirst150ItemsAreRead) {
  // Item 151 lacks its line end; it is never reached, so it raises no error.
  ProgramHarness h("150\r\r");
  h.dir().WriteFile("MERLOX", ListFile() + "C151");
  EXPECT_EQ(h.Run(RunTarrin), 0);
  EXPECT_EQ(h.printed(), Esc("C150"));
}

TEST(Tarrin, WithoutTheListParameterCommandsWorkAndListNumbersStop) {
  ProgramHarness h("34\r10\r1\r\r");
  EXPECT_EQ(h.Run(RunTarrin), 1);
  EXPECT_EQ(h.printed(), Hex("1B 28 73 31 30 48"));
  EXPECT_EQ(ErrorReportOf(h), "Error 53  at pgm-ctr:");
  EXPECT_EQ(h.ScreenText().find(std::string(32, ' ') + "TARRIN"), std::string::npos);
}

TEST(Tarrin, NumberOutsideTheListShowsTheRangeAndStartsANewCycle) {
  for (const char* typed : {"151\r", "150.6\r", "-0.6\r", "-1\r", "1E30\r", "-40000\r"}) {
    ProgramHarness h(typed);
    h.dir().WriteFile("MERLOX", ListFile());
    EXPECT_EQ(h.Run(RunTarrin), 2) << typed;  // input ended at the next cycle's question
    EXPECT_EQ(h.printed(), "") << typed;
    EXPECT_EQ(h.ScreenText(), HelpScreen() + "\n") << typed;
    EXPECT_EQ(h.sleeper().slept(), std::vector<int>{2000}) << typed;
  }
}

TEST(Tarrin, ColumnCountCarriesAcrossCyclesAndBothPaths) {
  std::string thirteen = Repeat("34\r10\r", 13);
  ProgramHarness h(thirteen + "34\r10\r" + "12\r" + "\r");
  h.dir().WriteFile("MERLOX", ListFile({{12, "&l6D"}}));
  EXPECT_EQ(h.Run(RunTarrin), 0);
  std::string expected = Repeat(Hex("1B 28 73 31 30 48"), 13) +  // 78 bytes
                         Hex("1B 0D 0A 28 73 31 30 48") +        // count 5
                         Hex("1B 26 6C 36 44");                  // count 10
  EXPECT_EQ(h.printed(), expected);
  EXPECT_EQ(h.machine().printer.column(), 10);
}

TEST(Tarrin, PrinterFaultStopsWithTheReport) {
  ProgramHarness h("34\r10\r\r");
  h.port().FailAt(3, PrinterStatus::kOutOfPaper);
  EXPECT_EQ(h.Run(RunTarrin), 1);
  EXPECT_EQ(h.printed(), Hex("1B 28 73"));
  EXPECT_EQ(ErrorReportOf(h), "Error 27  at pgm-ctr:");
}

// The list is read anew in every cycle: a shorter file overwrites only the entries it reaches.
TEST(CommandList, EachReadingStartsAtEntryOneAndKeepsTheRest) {
  ScopedTempDir dir;
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  files::PosixDisk disk(dir.path().string());
  TextFile file(disk);
  CommandList list;

  dir.WriteFile("MERLOX", "A,B,C\r\n");
  list.Read(file);
  dir.WriteFile("MERLOX", "X\r\n");
  list.Read(file);
  std::filesystem::current_path(previous);

  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(*list.Find(0), "");
  EXPECT_EQ(*list.Find(1), "X");
  EXPECT_EQ(*list.Find(2), "B");
  EXPECT_EQ(*list.Find(3), "C");
  EXPECT_EQ(*list.Find(150), "");
  EXPECT_EQ(list.Find(-1), nullptr);
  EXPECT_EQ(list.Find(151), nullptr);
}

}  // namespace
}  // namespace talven::cmdsend
