#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "disklabel/label_test_support.h"
#include "disklabel/programs.h"
#include "disklabel/settings_file.h"
#include "testing/program_harness.h"

namespace talven {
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
  const char* column;         // of "ABC", unmoved
  const char* bottom_start;   // row command of the small-font start
  int list_columns;
  bool typed_text_positioned;
  bool repeat_after_typed_text;
};

constexpr BuildBytes kV5 = {RunVeldra5, "361", "*p190Y", 4, true, true};
constexpr BuildBytes kV1 = {RunVeldra1, "266", "*p300Y", 3, false, false};

std::string TitleAbc(const BuildBytes& b) {
  return E("(s3B") + E("(5X") + E("*p 215Y") + E("*p " + std::string(b.column) + "X") +
         "ABC\r\n" + E("(0@");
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
  std::string label = TitleAbc(kV5) + SmallFontStart(kV5) + TypedLines(kV5) +
                      TypedTextReport("361") + "\f";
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

}  // namespace
}  // namespace talven
