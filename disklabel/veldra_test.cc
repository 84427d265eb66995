#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "disklabel/label_test_support.h"
#include "disklabel/programs.h"
#include "disklabel/settings_file.h"
#include "platform/files/posix_disk.h"
#include "testing/program_harness.h"

namespace talven::disklabel {
namespace {

using testing::Answers;
using testing::E;
using testing::kFonts5And0;
using testing::ListingFile;
using testing::ListingLine;
using testing::Name12;
using testing::ProgramHarness;

// ---- The label bytes, block by block, for the one-line title "ABC" with fonts 5 and 0 ----

/// What the two builds print differently for the same answers.
struct BuildBytes {
  ProgramBody body;
  const char* column;        // of "ABC", unmoved
  const char* bottom_start;  // row command of the small-font start
  int list_columns;
  bool typed_text_positioned;
  bool repeat_after_typed_text;
};

constexpr BuildBytes kV5 = {RunVeldra5, "361", "*p190Y", 4, true, true};
constexpr BuildBytes kV1 = {RunVeldra1, "266", "*p300Y", 3, false, false};

std::string TitleAbc(const BuildBytes& b) {
  return E("(s3B") + E("(5X") + E("*p 215Y") + E("*p " + std::string(b.column) + "X") + "ABC\r\n" +
         E("(0@");
}

std::string SmallFontStart(const BuildBytes& b) {
  return E("(s20H") + E("(s6V") + E("&l10D") + E(b.bottom_start);
}

const std::string kOpenMargin = E("&a200M") + E("*p1200X") + " \r\n";

std::string FileRows(const BuildBytes& b, const std::vector<std::string>& names) {
  const char* positions[] = {"*p62X", "*p300X", "*p540X", "*p780X"};
  std::string rows;
  for (size_t r = 0; r < 10; ++r) {
    for (size_t c = 0; c < static_cast<size_t>(b.list_columns); ++c) {
      size_t i = r + 10 * c;
      rows += E(positions[c]) + (i < names.size() ? names[i] : "");
    }
    rows += "\r\n";
  }
  return rows;
}

// The report's opening commands and the row command leave 33 bytes on the line, so the channel
// ends the line before the 53 characters of the first report text.
std::string Report(std::string_view column) {
  return E("(s10H") + E("(s12V") + E("&l6D") + E("(0X") + E("*p1917Y") +
         "\r\nAFTER THE CHANGES ABOVE WERE USED, LINE 1 WAS STARTED " + std::string(column) +
         " DOTS\r\nTO THE RIGHT OF THE LEFT MARGIN.\r\n" + E("*p2208Y");
}

// After the typed lines the report starts on a fresh line: its first text ends exactly at column
// 80, where the channel ends the line, so the column text begins the next line.
std::string TypedTextReport(std::string_view column) {
  return E("(s10H") + E("(s12V") + E("&l6D") + E("(0X") + E("*p1750Y") +
         "AFTER THE CHANGES ABOVE WERE USED, LINE 1 WAS MOVED\r\n " + std::string(column) +
         " DOTS\r\nTO THE RIGHT OF THE LEFT MARGIN.\r\n";
}

const std::vector<std::string> kListing = {ListingLine("A", "TXT"), ListingLine("KWF", ""),
                                           ListingLine("B", ""), ListingLine("C", "EXE")};
const std::vector<std::string> kListingOrderNames = {Name12("A", "TXT"), Name12("B"),
                                                     Name12("C", "EXE")};
const std::vector<std::string> kAllEntryNames = {Name12("A", "TXT"), Name12("KWF"), Name12("B"),
                                                 Name12("C", "EXE")};

std::string Lines(const char* prefix) {
  std::string keys;
  for (int i = 1; i <= 10; ++i) keys += prefix + std::to_string(i) + "\r";
  return keys;
}

std::string TypedLines(const BuildBytes& b) {
  std::string bytes = b.typed_text_positioned ? kOpenMargin : "\r\n";
  for (int i = 1; i <= 10; ++i) {
    bytes += (b.typed_text_positioned ? E("*p63X") : "   ") + "T" + std::to_string(i) + "\r\n";
  }
  return bytes;
}

std::string FreeLines() {
  std::string bytes = E("*p400Y") + E("(7X") + E("&l8D");
  for (int i = 1; i <= 10; ++i) bytes += E("*p52X") + "F" + std::to_string(i) + "\r\n";
  return bytes;
}

const std::string kFreeFontReport =
    "\nIn the bottom section printing was done with font # 7 at 8\r\n"
    "lines per inch. Printing was started 400 dots down from the\r\n"
    "top margin.\r\n";

struct ChoiceCase {
  const char* choice;
  std::string dialogue_keys;
  std::function<std::string(const BuildBytes&)> bottom;
  std::function<std::string(const BuildBytes&)> report;
};

std::vector<ChoiceCase> ChoiceCases() {
  auto report = [](const BuildBytes& b) { return Report(b.column); };
  auto nothing = [](const BuildBytes&) { return std::string(); };
  return {
      {"1", "", nothing, report},
      {"2", "",
       [](const BuildBytes& b) {
         return SmallFontStart(b) + kOpenMargin + FileRows(b, kListingOrderNames);
       },
       report},
      {"3", "Q\r",
       [](const BuildBytes& b) {
         return SmallFontStart(b) + kOpenMargin + FileRows(b, kAllEntryNames);
       },
       report},
      {"4", Lines("T"), [](const BuildBytes& b) { return SmallFontStart(b) + TypedLines(b); },
       [](const BuildBytes& b) { return TypedTextReport(b.column); }},
      {"5", Answers({"7", "8", "400"}) + Lines("F"), [](const BuildBytes&) { return FreeLines(); },
       [](const BuildBytes& b) { return Report(b.column) + kFreeFontReport; }},
      {"0", "", nothing, report},
      {"6", "", nothing, report},
      {"1.5", "", nothing, report},
  };
}

/// A label with the title "ABC" and the given bottom choice, then the end at the font display.
std::string OneLabel(const BuildBytes& b, const ChoiceCase& c) {
  std::string keys = Answers({"", "1", "3", "", "ABC", c.choice}) + c.dialogue_keys;
  bool asks_repeat = b.repeat_after_typed_text || std::string_view(c.choice) != "4";
  return keys + (asks_repeat ? Answers({"", "q"}) : Answers({"q"}));
}

TEST(VeldraLabels, EveryBottomChoiceInBothBuilds) {
  for (const BuildBytes* b : {&kV5, &kV1}) {
    for (const ChoiceCase& c : ChoiceCases()) {
      ProgramHarness h(OneLabel(*b, c));
      h.dir().WriteFile("FNUM", kFonts5And0);
      h.dir().WriteFile("KWF", ListingFile(kListing));
      EXPECT_EQ(h.Run(b->body), 0) << c.choice;
      EXPECT_EQ(h.printed(), TitleAbc(*b) + c.bottom(*b) + c.report(*b) + "\f")
          << b->column << " choice " << c.choice;
      EXPECT_EQ(h.keys().left(), 0u) << c.choice;
      EXPECT_EQ(h.dir().ReadFile("FNUM"), kFonts5And0);
      EXPECT_EQ(h.dir().ReadFile("BFONT"),
                std::string(c.choice) == "5" ? "\"7\"\r\n\"8\"\r\n\"400\"\r\n" : "<missing>");
    }
  }
}

TEST(VeldraLabels, ChoiceOneAbcExactBytes) {
  ProgramHarness h(OneLabel(kV5, ChoiceCases()[0]));
  h.dir().WriteFile("FNUM", kFonts5And0);
  EXPECT_EQ(h.Run(RunVeldra5), 0);
  EXPECT_EQ(h.printed(),
            "\x1b(s3B\x1b(5X\x1b*p 215Y\x1b*p 361XABC\r\n"
            "\x1b(0@\x1b(s10H\x1b(s12V\x1b&l6D\x1b(0X\x1b*p1917Y\r\n"
            "AFTER THE CHANGES ABOVE WERE USED, LINE 1 WAS STARTED 361 DOTS\r\n"
            "TO THE RIGHT OF THE LEFT MARGIN.\r\n"
            "\x1b*p2208Y\f");
}

TEST(VeldraLabels, RepeatSendsTheSameBytesWithoutAsking) {
  // A left move of 10, then "Y" at the repeat question; the move line ends the report's first
  // line, so the report text needs no extra line end.
  ProgramHarness h(Answers({"", "1", "2", "10", "", "ABC", "1", "Y", "", "q"}));
  h.dir().WriteFile("FNUM", kFonts5And0);
  EXPECT_EQ(h.Run(RunVeldra5), 0);
  std::string label = E("(s3B") + E("(5X") + E("*p 215Y") + E("*p 351X") + "ABC\r\n" + E("(0@") +
                      E("(s10H") + E("(s12V") + E("&l6D") + E("(0X") + E("*p1500Y") +
                      "LINE 1 WAS MOVED 10 DOTS TO THE LEFT.\r\n" + E("*p1917Y") +
                      "AFTER THE CHANGES ABOVE WERE USED, LINE 1 WAS STARTED 351 DOTS\r\n"
                      "TO THE RIGHT OF THE LEFT MARGIN.\r\n" +
                      E("*p2208Y") + "\f";
  EXPECT_EQ(h.printed(), label + label);
}

TEST(VeldraLabels, RepeatedTypedAndFreeLabelsAskNothing) {
  ProgramHarness typed(Answers({"", "1", "3", "", "ABC", "4"}) + Lines("T") +
                       Answers({"y", "Y", "", "q"}));
  typed.dir().WriteFile("FNUM", kFonts5And0);
  EXPECT_EQ(typed.Run(RunVeldra5), 0);
  std::string label =
      TitleAbc(kV5) + SmallFontStart(kV5) + TypedLines(kV5) + TypedTextReport("361") + "\f";
  EXPECT_EQ(typed.printed(), label + label + label);

  for (const BuildBytes* b : {&kV5, &kV1}) {
    ProgramHarness free(Answers({"", "1", "3", "", "ABC", "5", "7", "8", "400"}) + Lines("F") +
                        Answers({"Y", "", "q"}));
    free.dir().WriteFile("FNUM", kFonts5And0);
    EXPECT_EQ(free.Run(b->body), 0);
    std::string free_label =
        TitleAbc(*b) + FreeLines() + Report(b->column) + kFreeFontReport + "\f";
    EXPECT_EQ(free.printed(), free_label + free_label);
    EXPECT_EQ(free.dir().ReadFile("BFONT"), "\"7\"\r\n\"8\"\r\n\"400\"\r\n");
  }
}

TEST(VeldraLabels, TwoLineTitleWithMovesAndItsReports) {
  // Line 1 "HELLO": right 10.5, down 8; line 2 "WORLD!": left 20, up 12.
  std::string dialogue =
      Answers({"", "2", "1", "10.5", "2", "20", "Y", "2", "8", "1", "12", "HELLO", "WORLD!"});
  std::string title = E("(s3B") + E("(5X") + E("*p 171Y") + E("*p 296.5X") + "HELLO\r\n" +
                      E("*p 228X") + E("*p 241Y") + "WORLD!\r\n" + E("(0@");
  std::string opening = E("(s10H") + E("(s12V") + E("&l6D") + E("(0X");
  std::string line2_moved = E("*p1583Y") + "LINE 2 WAS MOVED 20 DOTS TO THE LEFT.\r\n";

  ProgramHarness plain(dialogue + Answers({"1", "", "q"}));
  plain.dir().WriteFile("FNUM", kFonts5And0);
  EXPECT_EQ(plain.Run(RunVeldra5), 0);
  EXPECT_EQ(plain.printed(),
            title + opening + E("*p1500Y") + "LINE 1 WAS MOVED 10.5  DOTS TO THE RIGHT.\r\n" +
                line2_moved + E("*p1917Y") +
                "AFTER THE CHANGES ABOVE WERE USED, LINE 1 WAS STARTED 296.5 DOTS\r\n"
                "TO THE RIGHT OF THE LEFT MARGIN.\r\n"
                "AFTER THE CHANGES ABOVE WERE USED, LINE 2 WAS STARTED 228 DOTS\r\n"
                "TO THE RIGHT OF THE LEFT MARGIN.\r\n" +
                E("*p2208Y") +
                "LINE 1 WAS MOVED DOWN  8  DOTS.\r\nLINE 2 WAS MOVED UP  12  DOTS.\r\n" + "\f");

  ProgramHarness typed(dialogue + Answers({"4"}) + Lines("T") + Answers({"", "q"}));
  typed.dir().WriteFile("FNUM", kFonts5And0);
  EXPECT_EQ(typed.Run(RunVeldra5), 0);
  EXPECT_EQ(typed.printed(),
            title + SmallFontStart(kV5) + TypedLines(kV5) + opening + E("&a3600V") +
                "LINE 1 WAS MOVED 10.5  DOTS TO THE RIGHT.\r\n" + line2_moved + E("*p1750Y") +
                "AFTER THE CHANGES ABOVE WERE USED, LINE 1 WAS MOVED 296.5 DOTS\r\n"
                "TO THE RIGHT OF THE LEFT MARGIN.\r\n"
                "AFTER THE CHANGES ABOVE WERE USED, LINE 2 WAS MOVED 228 DOTS TO THE\r\n"
                "TO THE RIGHT OF THE LEFT MARGIN.\r\n"
                "\f");
}

TEST(VeldraLabels, ReportNamesOnlyMovesItCanDescribe) {
  // Line 1 "AB": left 10, up -5 (a negative move up, which moves it down unreported); line 2
  // "XYZ": right 7, down 9.
  ProgramHarness h(
      Answers({"", "2", "2", "10", "1", "7", "Y", "1", "-5", "2", "9", "AB", "XYZ", "1", "", "q"}));
  h.dir().WriteFile("FNUM", kFonts5And0);
  EXPECT_EQ(h.Run(RunVeldra1), 0);
  EXPECT_EQ(h.printed(), E("(s3B") + E("(5X") + E("*p 168Y") + E("*p 293X") + "AB\r\n" +
                             E("*p 273X") + E("*p 262Y") + "XYZ\r\n" + E("(0@") + E("(s10H") +
                             E("(s12V") + E("&l6D") + E("(0X") + E("*p1500Y") +
                             "LINE 1 WAS MOVED 10 DOTS TO THE LEFT.\r\n" + E("*p1583Y") +
                             "LINE 2 WAS MOVED 7 DOTS TO THE RIGHT.\r\n" + E("*p1917Y") +
                             "AFTER THE CHANGES ABOVE WERE USED, LINE 1 WAS STARTED 293 DOTS\r\n"
                             "TO THE RIGHT OF THE LEFT MARGIN.\r\n"
                             "AFTER THE CHANGES ABOVE WERE USED, LINE 2 WAS STARTED 273 DOTS\r\n"
                             "TO THE RIGHT OF THE LEFT MARGIN.\r\n" +
                             E("*p2208Y") + "LINE 2 WAS MOVED DOWN  9  DOTS.\r\n" + "\f");
}

TEST(VeldraLabels, NegativeRightMoveSendsTheRowButNoMoveLine) {
  ProgramHarness h(Answers({"", "1", "1", "-5", "", "ABC", "1", "", "q"}));
  h.dir().WriteFile("FNUM", kFonts5And0);
  EXPECT_EQ(h.Run(RunVeldra5), 0);
  EXPECT_EQ(h.printed(), E("(s3B") + E("(5X") + E("*p 215Y") + E("*p 356X") + "ABC\r\n" + E("(0@") +
                             E("(s10H") + E("(s12V") + E("&l6D") + E("(0X") + E("*p1500Y") +
                             E("*p1917Y") +
                             "\r\nAFTER THE CHANGES ABOVE WERE USED, LINE 1 WAS STARTED 356 DOTS"
                             "\r\nTO THE RIGHT OF THE LEFT MARGIN.\r\n" +
                             E("*p2208Y") + "\f");
}

TEST(VeldraLabels, CommandTextThatDoesNotFitMovesAsAWhole) {
  // A font ID is inserted as typed; when the command text no longer fits the line, the channel
  // ends the line between the escape character and the whole command text.
  std::string font(75, 'F');
  ProgramHarness h(Answers({"", "1", "3", "", "ABC", "1", "", "q"}));
  h.dir().WriteFile("FNUM", "\"" + font + "\"\r\n\"0\"\r\n");
  EXPECT_EQ(h.Run(RunVeldra5), 0);
  EXPECT_EQ(h.printed().substr(0, 95), E("(s3B") + "\x1b\r\n(" + font + "X" + "\x1b\r\n*p 215Y");
}

// ---- Start-up and FNUM ----

const char kFontDisplay[] =
    "\n\n"
    "The font that will be used to print the top of your label is number 5.\n"
    "The font your printer will return to when the program is finished is\n"
    "number 0. If you want to change these enter a Y. Just use the enter\n"
    "key to continue or enter a Q to quit.\n"
    "\n"
    "WHAT ENTRY ?\n";

const char kMissingFontFile[] =
    "The computer has not found the file FNUM in the current directory and\n"
    "since this program can not function without the information in that file,\n"
    "you MUST furnish answers to the following questions.\n"
    "\n";

const char kFontQuestions[] =
    "Enter the number of the font you want to use to print the top of your label.\n"
    "WHAT NUMBER ? 5\n"
    "\n"
    "Enter the number of the font you want to use when you leave this program\n"
    "WHAT NUMBER ?\n";

TEST(VeldraStartUp, FontDisplayAndItsAnswers) {
  ProgramHarness shown;
  shown.dir().WriteFile("FNUM", kFonts5And0);
  EXPECT_EQ(shown.Run(RunVeldra1), 2);
  EXPECT_EQ(shown.ScreenText(), kFontDisplay);

  for (const char* change : {"y", "N", "x", "Y"}) {
    ProgramHarness h(Answers({change, "5"}));
    h.dir().WriteFile("FNUM", "\"1\"\r\n\"2\"\r\n");
    EXPECT_EQ(h.Run(RunVeldra5), 2) << change;
    EXPECT_EQ(h.ScreenText(), kFontQuestions) << change;
  }

  for (const char* quit : {"Q", "q"}) {
    ProgramHarness h(Answers({quit}));
    h.dir().WriteFile("FNUM", kFonts5And0);
    EXPECT_EQ(h.Run(RunVeldra5), 0);
    EXPECT_EQ(h.printed(), "");
    EXPECT_EQ(h.screen().RowText(0), std::string(31, ' ') + "VELDRA5");
    EXPECT_EQ(h.screen().row(), 20);
    EXPECT_EQ(h.dir().ReadFile("FNUM"), kFonts5And0);
  }
}

TEST(VeldraStartUp, MissingOrShortFontFileAsksBothFontsAndWritesIt) {
  for (const char* fnum : {"<missing>", "\"5\"\r\n", "\"5\"\r\n\"0"}) {
    ProgramHarness asked(Answers({"5"}));
    if (std::string(fnum) != "<missing>") asked.dir().WriteFile("FNUM", fnum);
    EXPECT_EQ(asked.Run(RunVeldra5), 2);
    EXPECT_EQ(asked.ScreenText(), std::string(kMissingFontFile) + kFontQuestions) << fnum;

    // One label, then the next start shows the fonts read from the new file.
    ProgramHarness h(Answers({"7", "3", "1", "3", "", "ABC", "1", ""}));
    if (std::string(fnum) != "<missing>") h.dir().WriteFile("FNUM", fnum);
    EXPECT_EQ(h.Run(RunVeldra5), 2);
    EXPECT_EQ(h.dir().ReadFile("FNUM"), "\"7\"\r\n\"3\"\r\n");
    EXPECT_EQ(h.printed().substr(0, 9), E("(s3B") + E("(7X"));
    EXPECT_NE(h.ScreenText().find("number 3. If you want to change"), std::string::npos);
    EXPECT_NE(h.ScreenText().find("label is number 7."), std::string::npos);
  }
}

TEST(VeldraStartUp, EmptyFontFileLeavesBothFontsEmpty) {
  ProgramHarness h(Answers({"", "1", "3", "", "ABC", "1", "", "q"}));
  h.dir().WriteFile("FNUM", "");
  EXPECT_EQ(h.Run(RunVeldra5), 0);
  EXPECT_EQ(h.printed().substr(0, 8), E("(s3B") + E("(X"));
  EXPECT_NE(h.printed().find(E("&l6D") + E("(X") + E("*p1917Y")), std::string::npos);
  EXPECT_EQ(h.dir().ReadFile("FNUM"), "");

  ProgramHarness shown;
  shown.dir().WriteFile("FNUM", "");
  EXPECT_EQ(shown.Run(RunVeldra5), 2);
  EXPECT_NE(shown.ScreenText().find("label is number .\n"
                                    "The font your printer will return to when the program is "
                                    "finished is\nnumber . If you want"),
            std::string::npos);
}

TEST(VeldraStartUp, FontAnswerWithADoubleQuoteIsAskedAgain) {
  ProgramHarness h(Answers({"Y", "5\"", "5", "0\"x", "\"0\""}));
  h.dir().WriteFile("FNUM", "\"1\"\r\n\"2\"\r\n");
  EXPECT_EQ(h.Run(RunVeldra5), 2);  // input ends in the title dialogue
  EXPECT_EQ(h.dir().ReadFile("FNUM"), kFonts5And0);

  ProgramHarness shown(Answers({"Y", "5\"", "5", "0\"x"}));
  shown.dir().WriteFile("FNUM", "\"1\"\r\n\"2\"\r\n");
  EXPECT_EQ(shown.Run(RunVeldra5), 2);
  std::string refused(kSettingRefused);
  EXPECT_EQ(shown.ScreenText(),
            "Enter the number of the font you want to use to print the top of your label.\n"
            "WHAT NUMBER ? 5\"\n" +
                refused +
                "\nWHAT NUMBER ? 5\n\n"
                "Enter the number of the font you want to use when you leave this program\n"
                "WHAT NUMBER ? 0\"x\n" +
                refused + "\nWHAT NUMBER ?\n");
  EXPECT_EQ(shown.dir().ReadFile("FNUM"), "\"1\"\r\n\"2\"\r\n");
}

// 255 characters would not read back from FNUM: refused; 254 are saved whole.
TEST(VeldraStartUp, FontAnswersOfAt254CharactersAreSaved) {
  const std::string longest(254, '5');
  ProgramHarness h(Answers({"Y", std::string(255, '5'), longest, "0"}));
  h.dir().WriteFile("FNUM", "\"1\"\r\n\"2\"\r\n");
  EXPECT_EQ(h.Run(RunVeldra5), 2);
  EXPECT_EQ(h.dir().ReadFile("FNUM"), "\"" + longest + "\"\r\n\"0\"\r\n");
}

// ---- Listing, printer and settings failures ----

TEST(VeldraFailures, MissingListing) {
  ProgramHarness listing_order(Answers({"", "1", "3", "", "ABC", "2"}));
  listing_order.dir().WriteFile("FNUM", kFonts5And0);
  EXPECT_EQ(listing_order.Run(RunVeldra5), 1);
  EXPECT_EQ(listing_order.printed(), TitleAbc(kV5) + SmallFontStart(kV5));
  EXPECT_EQ(listing_order.screen().RowText(listing_order.screen().row()).substr(0, 21),
            "Error 53  at pgm-ctr:");

  ProgramHarness arranged(Answers({"", "1", "3", "", "ABC", "3"}));
  arranged.dir().WriteFile("FNUM", kFonts5And0);
  EXPECT_EQ(arranged.Run(RunVeldra1), 1);
  EXPECT_EQ(arranged.printed(), "");
  EXPECT_NE(arranged.ScreenText().find("WHICH OPTION DO YOU WISH ? 3\n\nError 53  at pgm-ctr:"),
            std::string::npos);
}

// ---- The free-font settings ----

std::string FreeLabelKeys(const std::string& settings_keys) {
  return Answers({"", "1", "3", "", "ABC", "5"}) + settings_keys + Lines("F") + Answers({"", "q"});
}

TEST(VeldraFreeFont, StoredSettingsAreOfferedAndKept) {
  ProgramHarness kept(FreeLabelKeys("\r"));
  kept.dir().WriteFile("FNUM", kFonts5And0);
  kept.dir().WriteFile("BFONT", "\"7\"\r\n\"8\"\r\n\"400\"\r\n");
  EXPECT_EQ(kept.Run(RunVeldra5), 0);
  EXPECT_EQ(kept.printed(), TitleAbc(kV5) + FreeLines() + Report("361") + kFreeFontReport + "\f");

  ProgramHarness shown(Answers({"", "1", "3", "", "ABC", "5"}));
  shown.dir().WriteFile("FNUM", kFonts5And0);
  shown.dir().WriteFile("BFONT", "\"7\"\r\n\"8\"\r\n\"400\"\r\n");
  EXPECT_EQ(shown.Run(RunVeldra5), 2);
  EXPECT_EQ(shown.ScreenText(),
            "\n\n"
            "The font which will be used to print this part of the label is number 7.\n"
            "The printing will be done at 8 lines per inch. The printing will\n"
            "start 400 dots below the top margin.\n"
            "\n"
            "If you want to make any change, enter a Y. If not, use the enter key to\n"
            "continue ?\n");
}

TEST(VeldraFreeFont, SettingsQuestionsWhenWantedOrWhenTheFileFails) {
  const char* files[] = {"\"1\"\r\n\"2\"\r\n\"3\"\r\n", "\"1\"\r\n\"2\"\r\n", "<missing>"};
  for (const char* bfont : files) {
    bool complete = std::string(bfont).size() > 14;
    ProgramHarness h(FreeLabelKeys((complete ? "N\r" : "") + Answers({"7", "8", "400"})));
    h.dir().WriteFile("FNUM", kFonts5And0);
    if (std::string(bfont) != "<missing>") h.dir().WriteFile("BFONT", bfont);
    EXPECT_EQ(h.Run(RunVeldra1), 0) << bfont;
    EXPECT_EQ(h.printed(), TitleAbc(kV1) + FreeLines() + Report("266") + kFreeFontReport + "\f");
    EXPECT_EQ(h.dir().ReadFile("BFONT"), "\"7\"\r\n\"8\"\r\n\"400\"\r\n");
  }

  ProgramHarness screens(Answers({"", "1", "3", "", "ABC", "5", "7", "8", "400", "F1"}));
  screens.dir().WriteFile("FNUM", kFonts5And0);
  EXPECT_EQ(screens.Run(RunVeldra5), 2);
  EXPECT_EQ(screens.ScreenText(),
            "\n\n"
            "You will need to find how many lines will fit on the label by experimenting.\n"
            "Provision has been made for a maximum of ten lines (all that will fit at\n"
            "10 lines per inch.\n"
            "\n"
            "ENTER THE TEXT FOR THE FIRST LINE. F1\n"
            "LINE 2.\n");
}

TEST(VeldraFreeFont, EmptySettingsFileShowsTheSettingsAsTheyStand) {
  ProgramHarness h(FreeLabelKeys("\r"));
  h.dir().WriteFile("FNUM", kFonts5And0);
  h.dir().WriteFile("BFONT", "");
  EXPECT_EQ(h.Run(RunVeldra5), 0);
  std::string free = E("*pY") + E("(X") + E("&lD");
  for (int i = 1; i <= 10; ++i) free += E("*p52X") + "F" + std::to_string(i) + "\r\n";
  EXPECT_EQ(h.printed(), TitleAbc(kV5) + free + Report("361") +
                             "\nIn the bottom section printing was done with font #  at \r\n"
                             "lines per inch. Printing was started  dots down from the\r\n"
                             "top margin.\r\n\f");
  EXPECT_EQ(h.dir().ReadFile("BFONT"), "\"\"\r\n\"\"\r\n\"\"\r\n");
}

// ---- The typed-text prompts ----

TEST(VeldraTypedText, PromptsPaddedToTheBuildsWidth) {
  // The ten prompts as each build shows them, blanks included.
  const struct {
    const char* veldra5;
    const char* veldra1;
  } prompts[] = {
      {"WRITE FIRST LINE HERE.", "WRITE FIRST LINE HERE.          "},
      {"2ND LINE.             ", "2ND LINE.                       "},
      {"3rd line.             ", "3rd line.                       "},
      {"4th line.             ", "4th line.                       "},
      {"5th line.             ", "5th line.                       "},
      {"6th line.             ", "6th line.                       "},
      {"7th line.             ", "7th line.                       "},
      {"8th line.             ", "8th line.                       "},
      {"9th line.             ", "9th line.                       "},
      {"10th & FINAL LINE.    ", "10th & FINAL LINE.              "},
  };
  struct Case {
    ProgramBody body;
    const char* maximum;
    bool veldra5;
  } cases[] = {{RunVeldra5, "60", true}, {RunVeldra1, "48", false}};
  for (const Case& c : cases) {
    ProgramHarness h(Answers(
        {"", "1", "3", "", "ABC", "4", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9"}));
    h.dir().WriteFile("FNUM", kFonts5And0);
    EXPECT_EQ(h.Run(c.body), 2);
    std::string expected =
        "\n"
        "It is important to remember the text you are writing will be\n"
        "printed using the HP internal font changed to 20 pitch and 6 point.\n"
        "This means, of course, the text will be written at 20 characters per\n"
        "inch. It also means, with the fixed width limit of the label, that a\n"
        "maximum of " +
        std::string(c.maximum) + " letters and spaces can be included in each line.\n\n";
    for (int i = 0; i < 9; ++i) {
      expected += std::string(c.veldra5 ? prompts[i].veldra5 : prompts[i].veldra1) + "T" +
                  std::to_string(i + 1) + "\n";
    }
    expected += "10th & FINAL LINE.\n";  // the screen text leaves out the blanks at a row's end
    EXPECT_EQ(h.ScreenText(), expected);
    // The entry of line 10 waits after the blanks of its prompt.
    EXPECT_EQ(h.screen().column(),
              static_cast<int>(std::strlen(c.veldra5 ? prompts[9].veldra5 : prompts[9].veldra1)));
  }
}

// ---- A choice-2 label printed again reads the listing again ----

/// A printer that changes the saved listing when the first label is ejected.
class ListingChangesAtFirstFormFeed : public PrinterPort {
 public:
  ListingChangesAtFirstFormFeed(const testing::ScopedTempDir& dir, std::string listing)
      : dir_(dir), listing_(std::move(listing)) {}
  PortResult Write(std::string_view bytes) override {
    bytes_ += bytes;
    if (!changed_ && bytes.find('\f') != std::string_view::npos) {
      dir_.WriteFile("KWF", listing_);
      changed_ = true;
    }
    return {bytes.size(), PrinterStatus::kOk};
  }
  const std::string& bytes() const { return bytes_; }

 private:
  const testing::ScopedTempDir& dir_;
  std::string listing_;
  std::string bytes_;
  bool changed_ = false;
};

TEST(VeldraLabels, RepeatedListingLabelReadsTheListingAgain) {
  testing::ScopedTempDir dir;
  dir.WriteFile("FNUM", kFonts5And0);
  dir.WriteFile("KWF", ListingFile(kListing));
  ListingChangesAtFirstFormFeed port(dir, ListingFile({ListingLine("NEW", "DOC")}));
  testing::ScriptedKeys keys(Answers({"", "1", "3", "", "ABC", "2", "Y", "", "q"}));
  testing::RecordingSleeper sleeper;
  files::PosixDisk disk(dir.path().string());
  Screen screen;
  Console console(screen, keys);
  PrinterChannel printer(port);
  TextFile file(disk);
  Machine m{console, printer, file, sleeper};
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::string message;
  int status = RunBody(m, RunVeldra5, &message);
  std::filesystem::current_path(previous);

  EXPECT_EQ(status, 0) << message;
  auto label = [](const std::vector<std::string>& names) {
    return TitleAbc(kV5) + SmallFontStart(kV5) + kOpenMargin + FileRows(kV5, names) +
           Report("361") + "\f";
  };
  EXPECT_EQ(port.bytes(), label(kListingOrderNames) + label({Name12("NEW", "DOC")}));
}

}  // namespace
}  // namespace talven::disklabel
