#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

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

TEST(Tarrin, EveryParameterCommandAsksItsQuestionAndSendsItsCommand) {
  struct Case {
    int number;
    const char* question;
    const char* sent;  // after ESC, for the answer 7
  } cases[] = {
      {34, "HOW MANY CHARACTERS PER INCH ", "(s7H"},
      {35, "HOW MANY 1/72's HIGH DO YOU WANT THE CHARACTERS ", "(s7V"},
      {54, "HOW MANY LINES PER INCH ", "&l7D"},
      {64, "WHAT COLUMN # DO YOU WANT AS THE LEFT MARGIN ", "&a7L"},
      {65, "WHAT COLUMN # DO YOU WANT AS THE RIGHT MARGIN ", "&a7M"},
      {66, "WHAT LINE # DO YOU WANT AS THE TOP MARGIN ", "&l7E"},
      {67, "HOW MANY LINES ", "&l7P"},
      {68, "HOW MANY 1/48's OF AN INCH ", "&l7C"},
      {70, "WHAT ROW NUMBER ", "&a7R"},
      {71, "WHAT COLUMN NUMBER ", "&a7C"},
      {72, "HOW MANY DECIPOINTS TO THE RIGHT OF THE LEFT MARGIN ", "&a7H"},
      {73, "HOW MANY DECIPOINTS DOWN FROM THE TOP MARGIN ", "&a7V"},
      {74, "HOW MANY DOTS TO THE RIGHT OF THE LEFT MARGIN ", "*p7X"},
      {75, "HOW MANY DOTS DOWN FROM THE TOP MARGIN ", "*p7Y"},
      {76, "HOW MANY 1/120 OF AN INCH ", "&k7H"},
      {81, "HOW MANY PIXELS ", "*r7S"},
      {82, "HOW MANY DOTS FOR X OFFSET ", "*b7X"},
      {83, "HOW MANY DOTS FOR Y OFFSET ", "*b7Y"},
      {90, "HOW MANY BYTES FOR TRANSFER GRAPHICS ", "*b7W"},
      {104, "HOW MANY BYTES FOR TRANFER PRINT DATA ", "&p7X"},
      {123, "FONT ID# ", "*c7D"},
      {124, "ASCII CODE # ", "*c7E"},
      {130, "# BYTES FOR CREAT FONT ", ")s7W"},
      {131, "# BYTES FOR DOWNLOAD CHR. ", "(s7W"},
      {132, "ID # FOR SELECT PRIMARY ", "(7X"},
      {133, "ID # FOR SELECT SECONDARY ", ")7X"},
      {134, "WHAT # ", "(7@"},
      {138, "WHAT # ", ")7@"},
  };
  EXPECT_EQ(std::ranges::count(ParameterCommands(), Sends::kComposed, &ParameterCommand::sends),
            std::ssize(cases));
  for (const Case& c : cases) {
    std::string number = std::to_string(c.number);
    ProgramHarness h(number + "\r7\r");
    EXPECT_EQ(h.Run(RunTarrin), 2) << number;  // input ended at the next cycle's question
    EXPECT_EQ(h.printed(), "\x1b" + std::string(c.sent)) << number;

    ProgramHarness asked(number + "\r7");
    asked.Run(RunTarrin);
    EXPECT_EQ(asked.screen().RowText(asked.screen().row()), std::string(c.question) + "? 7")
        << number;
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
