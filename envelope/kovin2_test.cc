#include "envelope/kovin2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::envelope {
namespace {

using testing::Hex;
using testing::ProgramHarness;

// Enter alone at the four line-1 questions and at the change question.
const std::string kDefaultSettings = "\r\r\r\r\r";
const std::string kAddressDE = "D\rE\r\r\r\r\r";

const std::string kEmptyReturnBlock =
    Hex("1B 26 6C 30 4C 1B 26 61 30 56 1B 28 58 1B 26 6C 36 44 1B 28 73 33 42 0D 0A 0D 0A 0D 0A "
        "0D 0A");
// Recipient lines D and E with the default settings, four empty lines, the form feed.
const std::string kRecipientDE =
    Hex("1B 26 6C 33 44 1B 2A 70 36 35 30 59 1B 2A 70 31 32 30 30 58 44 0D 0A") +
    Hex("1B 2A 70 31 32 30 30 58 45 0D 0A") + "\x1b*p1200X\r\n\x1b*p1200X\r\n" +
    "\x1b*p1200X\r\n\x1b*p1200X\r\n\f";
const std::string kRetadd5ABC =
    Hex("22 35 22 0D 0A 22 41 22 0D 0A 22 42 22 0D 0A 22 43 22 0D 0A 22 22 0D 0A");
const std::string kReturnBlock5ABC = "\x1b&l0L\x1b&a0V\x1b(5X\x1b&l6D\x1b(s3BA\r\nB\r\nC\r\n\r\n";

const char kRetaddMessage[] =
    "WHICH NUMBER ? 3\n"
    "The file RETADD has not been found in the current directory. Use option\n"
    "1 to create it. The program has terminated.\n";

bool EndsWith(const std::string& text, const std::string& tail) { return text.ends_with(tail); }

TEST(Kovin2, NoReturnAddressAndTheDefaults) {
  ProgramHarness h("9\r4\r" + kDefaultSettings + kAddressDE + "\r");
  EXPECT_EQ(h.Run(RunKovin2), 0);
  EXPECT_EQ(h.printed(), kEmptyReturnBlock + kRecipientDE + Hex("1B 28 39 58"));
  EXPECT_EQ(h.screen().RowText(0), std::string(33, ' ') + "KOVIN2");
  EXPECT_EQ(h.screen().row(), 20);
  EXPECT_EQ(h.screen().column(), 0);
  EXPECT_TRUE(h.sleeper().slept().empty());
}

TEST(Kovin2, AfterTheRunItOffersAnother) {
  ProgramHarness h("9\r4\r" + kDefaultSettings + kAddressDE);
  EXPECT_EQ(h.Run(RunKovin2), 2);  // input ended at the repeat question
  EXPECT_EQ(h.printed(), kEmptyReturnBlock + kRecipientDE);
  EXPECT_TRUE(EndsWith(h.ScreenText(),
                       "# 6 ?\nUSE THE ENTER KEY TO EXIT.\n"
                       "If you want to run another with the same address, enter a Y ?\n"));
}

TEST(Kovin2, EmptyClosingFontEndsTheOutputWithAnEmptySelection) {
  ProgramHarness h("\r4\r" + kDefaultSettings + kAddressDE + "\r");
  EXPECT_EQ(h.Run(RunKovin2), 0);
  EXPECT_EQ(h.printed(), kEmptyReturnBlock + kRecipientDE + Hex("1B 28 58"));
}

TEST(Kovin2, OnlyYOrSmallYRepeats) {
  struct Case {
    const char* answers;
    int runs;
  } cases[] = {
      {"Y\r\r", 2}, {"y\r\r", 2}, {"  \"Y\",x\rN\r", 2}, {"Y\ry\rno\r", 3},
      {"Y \r", 1},  {"yes\r", 1}, {"YES\r", 1},          {"N\r", 1},
      {"\r", 1},    {" \r", 1},
  };
  for (const Case& c : cases) {
    ProgramHarness h("9\r4\r" + kDefaultSettings + kAddressDE + c.answers);
    EXPECT_EQ(h.Run(RunKovin2), 0) << c.answers;
    std::string expected;
    for (int i = 0; i < c.runs; ++i) expected += kEmptyReturnBlock + kRecipientDE;
    EXPECT_EQ(h.printed(), expected + "\x1b(9X") << c.answers;
  }
}

// The form feed of a run counts one column and ends no line: the next run starts one column in,
// so a return line 1 that just filled the line in the first run moves to a line of its own.
TEST(Kovin2, RepeatStartsOneColumnIntoTheLine) {
  const std::string line(56, 'R');
  ProgramHarness h("9\r2\r5\r" + line + "\r\r\r\r" + kDefaultSettings + kAddressDE + "Y\r\r");
  EXPECT_EQ(h.Run(RunKovin2), 0);
  const std::string commands = "\x1b&l0L\x1b&a0V\x1b(5X\x1b&l6D\x1b(s3B";
  const std::string rest = "\r\n\r\n\r\n" + kRecipientDE;
  EXPECT_EQ(h.printed(), commands + line + "\r\n\r\n" + rest +           // 24 + 56 bytes: full line
                             commands + "\r\n" + line + "\r\n" + rest +  // 1 + 24 + 56: moved
                             "\x1b(9X");
}

TEST(Kovin2, ReturnAddressEntryScreen) {
  ProgramHarness h("9\r2\r5\rA\rB\rC\r");
  EXPECT_EQ(h.Run(RunKovin2), 2);
  EXPECT_EQ(h.ScreenText(),
            "\n\n\n"
            "The first thing you must do is enter the number of the font you want\n"
            "to use.\n"
            "\n"
            "WHAT NUMBER ? 5\n"
            "\n"
            "The next is to enter the return address. There is a maximum limit of\n"
            "four lines.\n"
            "\n"
            "LINE 1 ? A\n"
            "LINE 2 ? B\n"
            "LINE 3 ? C\n"
            "LINE 4 ?\n");
}

TEST(Kovin2, OptionOneSavesAndOptionThreeReadsBack) {
  ProgramHarness save("9\r1\r5\rA\rB\rC\r\r" + kDefaultSettings + kAddressDE + "\r");
  save.dir().WriteFile("RETADD", "an older address that is longer than the new one");
  EXPECT_EQ(save.Run(RunKovin2), 0);
  EXPECT_EQ(save.dir().ReadFile("RETADD"), kRetadd5ABC);
  EXPECT_EQ(save.printed(), kReturnBlock5ABC + kRecipientDE + "\x1b(9X");

  ProgramHarness use("9\r3\r" + kDefaultSettings + kAddressDE + "\r");
  use.dir().WriteFile("RETADD", save.dir().ReadFile("RETADD"));
  EXPECT_EQ(use.Run(RunKovin2), 0);
  EXPECT_EQ(use.printed(), save.printed());
  EXPECT_EQ(use.dir().ReadFile("RETADD"), kRetadd5ABC);
}

// Writing RETADD is not trapped: a file error stops the program with the error report.
TEST(Kovin2, RetaddThatCannotBeWrittenStopsTheProgram) {
  ProgramHarness h("9\r1\r5\rA\rB\rC\r\r" + kDefaultSettings + kAddressDE + "\r");
  std::filesystem::create_directory(h.dir().path() / "RETADD");
  EXPECT_EQ(h.Run(RunKovin2), 1);
  EXPECT_NE(h.ScreenText().find("LINE 4 ?\n\nError 75  at pgm-ctr: "), std::string::npos)
      << h.ScreenText();
  EXPECT_EQ(h.printed(), "");
  EXPECT_TRUE(std::filesystem::is_directory(h.dir().path() / "RETADD"));
}

TEST(Kovin2, OptionTwoLeavesRetaddAlone) {
  const std::string typed = "9\r2\r7\rX, Y\r  \r\"Q\"\rZ\r" + kDefaultSettings + kAddressDE + "\r";
  ProgramHarness fresh(typed);
  EXPECT_EQ(fresh.Run(RunKovin2), 0);
  EXPECT_EQ(fresh.dir().ReadFile("RETADD"), "<missing>");
  // Line entries take the whole line: commas, blanks and quotes print as typed.
  EXPECT_EQ(fresh.printed(), "\x1b&l0L\x1b&a0V\x1b(7X\x1b&l6D\x1b(s3BX, Y\r\n  \r\n\"Q\"\r\nZ\r\n" +
                                 kRecipientDE + "\x1b(9X");

  ProgramHarness kept(typed);
  kept.dir().WriteFile("RETADD", kRetadd5ABC);
  EXPECT_EQ(kept.Run(RunKovin2), 0);
  EXPECT_EQ(kept.dir().ReadFile("RETADD"), kRetadd5ABC);
}

// A double quote would end its record early and shift the records after it: the address is
// printed as typed but not saved, and the file stays as it was.
TEST(Kovin2, AQuoteKeepsTheAddressOutOfRetadd) {
  for (const char* typed : {"9\r1\r5\r12\" SHELF\rB\rC\r\r", "9\r1\r5\"\rA\rB\rC\r\r"}) {
    ProgramHarness h(std::string(typed) + "\r" + kDefaultSettings + kAddressDE + "\r");
    h.dir().WriteFile("RETADD", kRetadd5ABC);
    EXPECT_EQ(h.Run(RunKovin2), 0) << typed;
    EXPECT_EQ(h.dir().ReadFile("RETADD"), kRetadd5ABC);
    EXPECT_TRUE(h.printed().starts_with("\x1b&l0L\x1b&a0V\x1b(5"));

    ProgramHarness stopped(typed);
    EXPECT_EQ(stopped.Run(RunKovin2), 2);  // waits for Enter
    EXPECT_EQ(stopped.dir().ReadFile("RETADD"), "<missing>");
    EXPECT_TRUE(
        EndsWith(stopped.ScreenText(),
                 "LINE 4 ?\n"
                 "\n"
                 "A double quote or a line longer than 254 characters cannot be kept in the\n"
                 "file RETADD, so this address has not been saved and the file has not been\n"
                 "changed. The address will be printed as you typed it.\n"
                 "\n"
                 "USE THE ENTER KEY TO GO ON.\n"))
        << stopped.ScreenText();
  }
  ProgramHarness h("9\r1\r5\r12\" SHELF\rB\rC\r\r\r" + kDefaultSettings + kAddressDE + "\r");
  EXPECT_EQ(h.Run(RunKovin2), 0);
  EXPECT_EQ(h.printed(), "\x1b&l0L\x1b&a0V\x1b(5X\x1b&l6D\x1b(s3B12\" SHELF\r\nB\r\nC\r\n\r\n" +
                             kRecipientDE + "\x1b(9X");
}

// A record of 255 characters would swallow its closing quote and shift every record after it,
// so such a line is refused as a double quote is; 254 characters are saved and come back whole.
TEST(Kovin2, ReturnLinesOfAt254CharactersAreSavedAndReadBack) {
  for (size_t length : {254u, 255u}) {
    const std::string line(length, 'L');
    const bool fits = length <= 254;
    ProgramHarness save("9\r1\r5\r" + line + "\rB\rC\r\r" + (fits ? "" : "\r") + kDefaultSettings +
                        kAddressDE + "\r");
    save.dir().WriteFile("RETADD", kRetadd5ABC);
    EXPECT_EQ(save.Run(RunKovin2), 0) << length;
    const std::string stored = save.dir().ReadFile("RETADD");
    EXPECT_EQ(stored == kRetadd5ABC, !fits) << length;

    ProgramHarness print("9\r3\r" + kDefaultSettings + kAddressDE + "\r");
    print.dir().WriteFile("RETADD", stored);
    EXPECT_EQ(print.Run(RunKovin2), 0) << length;
    if (fits) {
      EXPECT_EQ(print.printed(), save.printed());
    } else {
      EXPECT_TRUE(print.printed().starts_with(kReturnBlock5ABC)) << print.printed();
    }
  }
}

TEST(Kovin2, OptionThreeWithoutAWholeRetaddEnds) {
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: no file
  } cases[] = {
      {"missing", nullptr},
      {"four records", "\"5\"\r\n\"A\"\r\n\"B\"\r\n\"C\"\r\n"},
  };
  for (const Case& c : cases) {
    ProgramHarness h("9\r3\r" + kDefaultSettings + kAddressDE + "\r");
    if (c.bytes) h.dir().WriteFile("RETADD", c.bytes);
    EXPECT_EQ(h.Run(RunKovin2), 0) << c.name;
    EXPECT_EQ(h.printed(), "") << c.name;
    EXPECT_TRUE(EndsWith(h.ScreenText(), std::string("5. Quit.\n\n") + kRetaddMessage))
        << h.ScreenText();
    EXPECT_EQ(h.keys().left(), kDefaultSettings.size() + kAddressDE.size() + 1) << c.name;
  }
}

TEST(Kovin2, OptionFiveQuitsWithoutPrinting) {
  ProgramHarness h("9\r5\r");
  EXPECT_EQ(h.Run(RunKovin2), 0);
  EXPECT_EQ(h.printed(), "");
  EXPECT_TRUE(EndsWith(h.ScreenText(), "5. Quit.\n\nWHICH NUMBER ? 5\n"));
  EXPECT_EQ(h.dir().ReadFile("RETADD"), "<missing>");
}

TEST(Kovin2, InvalidChoiceAsksTheClosingFontAgain) {
  ProgramHarness h("9\r1.5\r7\r4\r" + kDefaultSettings + kAddressDE + "\r");
  EXPECT_EQ(h.Run(RunKovin2), 0);
  EXPECT_EQ(h.printed(), kEmptyReturnBlock + kRecipientDE + "\x1b(7X");
  EXPECT_EQ(h.sleeper().slept(), std::vector<int>{3000});
  EXPECT_EQ(h.keys().discards(), 1);
}

}  // namespace
}  // namespace talven::envelope
