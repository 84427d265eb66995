#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "setup/programs.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::setup {
namespace {

using testing::Hex;
using testing::ProgramHarness;

using testing::Repeat;

std::string ErrorReportOf(ProgramHarness& h) {
  return h.screen().RowText(h.screen().row()).substr(0, 21);
}

// Given the file MYSET.SUP with these bytes, SETUP sends exactly these printer bytes.
TEST(Setup, SendsEveryLineAfterAnEscapeCharacter) {
  struct Case {
    const char* name;
    std::string file;
    std::string printed;
  } cases[] = {
      {"two lines", "&l6D\r\n(s10H\r\n", Hex("1B 26 6C 36 44 1B 28 73 31 30 48")},
      {"empty file", "", ""},
      {"blank line", "&l6D\r\n\r\n(s10H\r\n", "\x1b&l6D\x1b\x1b(s10H"},
      {"last line without line end", "&l6D\r\n(s10H", "\x1b&l6D\x1b(s10H"},
      {"byte 26 ends the data", "&l6D\r\n\x1a(s10H\r\n", "\x1b&l6D"},
      {"LF-only lines stay one line", "&l6D\n(s10H\n", "\x1b&l6D\n(s10H\n"},
      {"blanks and escapes unchanged", " (s3B \x1b&l6D\r\n", "\x1b (s3B \x1b&l6D"},
      {"sixteen lines fill 80 columns", Repeat("&l6D\r\n", 16), Repeat("\x1b&l6D", 16) + "\r\n"},
      {"fourteenth line wraps after its escape", Repeat("(s10H\r\n", 14),
       Repeat("\x1b(s10H", 13) + Hex("1B 0D 0A 28 73 31 30 48")},
      {"only the first 140 lines", Repeat("&l6D\r\n", 140) + Repeat("(s10H\r\n", 10),
       Repeat(Repeat("\x1b&l6D", 16) + "\r\n", 8) + Repeat("\x1b&l6D", 12)},
      {"a long line goes in pieces of 255", std::string(300, 'A') + "\r\n",
       "\x1b\r\n" + Repeat(std::string(80, 'A') + "\r\n", 3) + std::string(15, 'A') + "\x1b" +
           std::string(45, 'A')},
  };
  for (const Case& c : cases) {
    ProgramHarness h("MYSET\r");
    h.dir().WriteFile("MYSET.SUP", c.file);
    EXPECT_EQ(h.Run(RunSetup), 0) << c.name;
    EXPECT_EQ(h.printed(), c.printed) << c.name;
    EXPECT_EQ(h.screen().RowText(0), std::string(32, ' ') + "SETUP") << c.name;
  }
}

TEST(Setup, AsksBelowWhatTheScreenShows) {
  ProgramHarness h("myset");
  h.screen().Write("C:\\>SETUP");
  h.screen().LineEnd();
  EXPECT_EQ(h.Run(RunSetup), 2);  // input ended at the question
  EXPECT_EQ(h.ScreenText(),
            "C:\\>SETUP\n"
            "Here, you must enter the name of the file to be used for the setup.\n"
            "\n"
            "WHAT FILENAME ? myset\n");
}

TEST(Setup, EndsWithTheClosingNotice) {
  ProgramHarness h("myset\r");
  h.dir().WriteFile("myset.sup", "&l6D\r\n");
  EXPECT_EQ(h.Run(RunSetup), 0);
  EXPECT_EQ(h.printed(), "\x1b&l6D");
  EXPECT_EQ(h.screen().RowText(0), std::string(32, ' ') + "SETUP");
  EXPECT_EQ(h.screen().row(), 20);
  EXPECT_EQ(h.screen().column(), 0);
  EXPECT_FALSE(h.machine().file.is_open());
}

// The typed name gets ".SUP" and nothing else: files that do not match it stop the program.
TEST(Setup, NamesThatCannotBeOpenedStopWithTheErrorReport) {
  struct Case {
    const char* typed;
    const char* report;
  } cases[] = {
      {"MISSING\r", "Error 53  at pgm-ctr:"},
      {"\r", "Error 53  at pgm-ctr:"},           // looks for ".SUP"
      {"MYSET.SUP\r", "Error 53  at pgm-ctr:"},  // looks for "MYSET.SUP.SUP"
      {" MYSET\r", "Error 53  at pgm-ctr:"},     // blanks are not trimmed
      {"NODIR\\MYSET\r", "Error 76  at pgm-ctr:"},
      {"A:MYSET\r", "Error 53  at pgm-ctr:"},  // an invalid drive
  };
  for (const Case& c : cases) {
    ProgramHarness h(c.typed);
    h.dir().WriteFile("MYSET.SUP", "&l6D\r\n");
    EXPECT_EQ(h.Run(RunSetup), 1) << c.typed;
    EXPECT_EQ(ErrorReportOf(h), c.report) << c.typed;
    EXPECT_EQ(h.printed(), "") << c.typed;
    EXPECT_EQ(h.ScreenText().find("SETUP\n"), std::string::npos) << c.typed;
  }
}

TEST(Setup, FindsFilesInDirectoriesAndOnDriveB) {
  for (const char* typed : {"SUB\\MYSET\r", "sub/myset\r", "B:SUB\\MYSET\r"}) {
    ProgramHarness h(typed);
    std::filesystem::create_directory(h.dir().path() / "sub");
    h.dir().WriteFile("sub/MySet.Sup", "(s10H\r\n");
    EXPECT_EQ(h.Run(RunSetup), 0) << typed;
    EXPECT_EQ(h.printed(), "\x1b(s10H") << typed;
  }
}

TEST(Setup, PrinterFaultKeepsWhatWasSentAndStops) {
  ProgramHarness h("MYSET\r");
  h.dir().WriteFile("MYSET.SUP", "&l6D\r\n(s10H\r\n");
  h.port().FailAt(6, PrinterStatus::kTimeout);
  EXPECT_EQ(h.Run(RunSetup), 1);
  EXPECT_EQ(h.printed(), "\x1b&l6D\x1b");
  EXPECT_EQ(ErrorReportOf(h), "Error 24  at pgm-ctr:");
  EXPECT_EQ(h.ScreenText().find("SETUP\n"), std::string::npos);
}

}  // namespace
}  // namespace talven::setup
