#include "disklabel/directory_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disklabel/build_profile.h"
#include "disklabel/file_order_dialogue.h"
#include "disklabel/label_test_support.h"
#include "testing/program_harness.h"

namespace talven::disklabel {
namespace {

using testing::ListingFile;
using testing::ListingLine;
using testing::Name12;
using testing::ProgramHarness;

std::string FileName(int i) {
  std::string digits = std::to_string(i);
  return "F" + std::string(3 - digits.size(), '0') + digits;
}

std::vector<std::string> NumberedEntries(int count) {
  std::vector<std::string> entries;
  for (int i = 1; i <= count; ++i) entries.push_back(ListingLine(FileName(i), "TXT"));
  return entries;
}

std::vector<std::string> Names(const DirectoryTables& tables, int first, int last) {
  std::vector<std::string> names;
  for (int p = first; p <= last; ++p) names.push_back(tables.name(p));
  return names;
}

TEST(FileEntry, DateHyphensInColumns26And29DecideAlone) {
  EXPECT_TRUE(IsFileEntry(ListingLine("COMMAND", "COM", 25307, "3-17-87")));
  EXPECT_TRUE(IsFileEntry(Name12("SUBDIR") + "     <DIR>  1-02-90  10:00a"));
  EXPECT_EQ(ListingLine("COMMAND", "COM", 25307, "3-17-87").substr(25, 4), "-17-");
  EXPECT_FALSE(IsFileEntry(" Volume in drive B has no label"));
  EXPECT_FALSE(IsFileEntry(""));
  EXPECT_FALSE(IsFileEntry("       3 File(s)    123904 bytes free"));
  EXPECT_FALSE(IsFileEntry(std::string(25, 'x') + "-"));  // ends before column 29
  EXPECT_EQ(FileNameOf(ListingLine("COMMAND", "COM")), "COMMAND  COM");
}

// Lines as the directory commands of DOS 2 to 6.22, PC DOS, Windows 95, FreeDOS (FreeCOM),
// DOSBox and 4DOS write them, and the file name each gives, empty where the line is no entry.
// Each line is read on its own, through the item reading, so that a size with commas comes in
// several items: only the first of them is an entry.
TEST(ListingLines, EveryDosLayoutGivesItsFileNames) {
  struct Case {
    const char* kind;
    std::string line;
    std::string name;
  } cases[] = {
      {"PC DOS 2.00", "COMMAND  COM    17792  10-20-83  12:00p", "COMMAND  COM"},
      {"PC DOS 3.00", "COMMAND  COM    22042   8-14-84   8:00a", "COMMAND  COM"},
      {"PC DOS 3.00", "GAMES        <DIR>      1-02-90   9:30a", "GAMES       "},
      {"PC DOS 3.00", " Volume in drive A has no label", ""},
      {"PC DOS 3.00", " Directory of  A:\\", ""},
      {"PC DOS 3.00", "       23 File(s)     10240 bytes free", ""},
      {"disk catalogue", "COMMAND  COM     47845  04-09-91   5:00a", "COMMAND  COM"},
      {"disk catalogue", "MULTIKEY COM     32971  05-19-89   5:53p", "MULTIKEY COM"},
      {"MS-DOS 6.22", " Volume in drive C is MS-DOS_6", ""},
      {"MS-DOS 6.22", " Volume Serial Number is 0C09-23F0", ""},
      {"MS-DOS 6.22", " Directory of C:\\", ""},
      {"MS-DOS 6.22", "COMMAND  COM        54,645 05-31-94   6:22a", "COMMAND  COM"},
      {"MS-DOS 6.22", "DOS          <DIR>         03-10-95  10:44a", "DOS         "},
      {"MS-DOS 6.22", "WINA20   386         9,349 05-31-94   6:22a", "WINA20   386"},
      {"MS-DOS 6.22", "WIN386   SWP     5,242,880 03-10-95  10:45a", "WIN386   SWP"},
      {"MS-DOS 6.22", "IO       SYS          40774 05-31-94   6:22a", "IO       SYS"},
      {"MS-DOS 6.22", "        9 file(s)        301,234 bytes", ""},
      {"MS-DOS 6.22", "                      1,213,952 bytes free", ""},
      {"Windows 95", "COMMAND  COM        93,880  08-24-96 11:11a COMMAND.COM", "COMMAND  COM"},
      {"Windows 95", "PROGRA~1     <DIR>        08-24-96 11:12a Program Files", "PROGRA~1    "},
      {"FreeCOM", " Volume in drive C is FREEDOS2024", ""},
      {"FreeCOM", " Volume Serial Number is 1A2B-3C4D", ""},
      {"FreeCOM", "KERNEL   SYS        45,450  05-01-24 12:00p", "KERNEL   SYS"},
      {"FreeCOM", "FDOS                 <DIR>  05-01-24 12:00p", "FDOS        "},
      {"FreeCOM /Y", "COMMAND  COM        87,210  05-01-2024 12:00p", "COMMAND  COM"},
      {"FreeCOM", "         3 file(s)          1,234 bytes", ""},
      {"FreeCOM", "         1 dir(s)       1,213,952 bytes free", ""},
      {"DOSBox", " Directory of C:\\.", ""},
      {"DOSBox", "AUTOEXEC BAT              1,024 24-12-2026 12:05", "AUTOEXEC BAT"},
      {"DOSBox", "GAMES          <DIR>            24-12-2026 12:05", "GAMES       "},
      {"DOSBox", "    3 File(s)             1,024 Bytes.", ""},
      {"DOSBox", "    2 Dir(s)        262,111,744 Bytes free.", ""},
      {"4DOS", " Volume in drive C is MS-DOS_6    Serial number is 1A2B:3C4D", ""},
      {"4DOS", " Directory of  C:\\*.*", ""},
      {"4DOS", "COMMAND  COM     54,645   5-31-94   6:22", "COMMAND  COM"},
      {"4DOS", "4DOS     COM    170,560   6-02-95   7:50  4DOS command interpreter",
       "4DOS     COM"},
      {"4DOS", "     67,089 bytes in 3 files and 1 dir    69,632 bytes allocated", ""},
      {"4DOS", "  1,213,952 bytes free", ""},
      {"DIR /W", "[DOS]          COMMAND.COM    CONFIG.SYS", ""},
      {"DIR /B", "COMMAND.COM", ""},
      {"DIR /S", "Total files listed:", ""},
      {"empty", "", ""},
      {"sizes grouped wrongly", "BIG      DAT   1,23,456 01-02-90  12:00p", ""},
      {"sizes grouped wrongly", "BIG      DAT   1234,567 01-02-90  12:00p", ""},
      {"mixed separators", "BIG      DAT   1,234.567 01-02-90  12:00p", ""},
      {"a year of three digits", "A        TXT         12 01-02-199  12:00p", ""},
      {"no blank before the date", "A        TXT        1201-02-90  12:00p", ""},
      {"a name of nine letters", "LONGNAMEX TXT        12 01-02-90  12:00p", ""},
      {"an extension of four", "A        TEXT        12 01-02-90  12:00p", ""},
      {"no size", "A        TXT            01-02-90  12:00p", ""},
      // The date columns decide for every item, also for one that a comma began.
      {"date columns after a comma", "NOTE," + ListingLine("OTHER", "TXT"), Name12("OTHER", "TXT")},
  };
  for (const Case& c : cases) {
    ProgramHarness h;
    h.dir().WriteFile("KWF", c.line + "\r\n");
    DirectoryTables tables;
    ReadListingInOrder(h.machine().file, tables);
    std::vector<std::string> names = {c.name, ""};
    EXPECT_EQ(Names(tables, 1, 2), names) << c.kind << ": " << c.line;
    ReadFileEntries(h.machine().file, tables);
    EXPECT_EQ(Names(tables, 1, 2), names) << c.kind << ": " << c.line << " (file order)";
  }
}

TEST(ListingReadings, ThreeFilesAndTheListingsOwnLine) {
  ProgramHarness h;
  h.dir().WriteFile(
      "KWF", ListingFile({ListingLine("A", "TXT"), ListingLine("KWF", ""), ListingLine("B", ""),
                          ListingLine("KWFOO", "BAT"), ListingLine("C", "EXE")}));
  DirectoryTables tables;
  ReadListingInOrder(h.machine().file, tables);
  EXPECT_EQ(Names(tables, 1, 4),
            (std::vector<std::string>{Name12("A", "TXT"), Name12("B"), Name12("C", "EXE"), ""}));
  EXPECT_EQ(tables.entry(1), "");  // every item is kept, the empty first line included
  EXPECT_EQ(tables.entry(2), "Volume in drive B has no label");

  ReadFileEntries(h.machine().file, tables);
  EXPECT_EQ(Names(tables, 1, 6),
            (std::vector<std::string>{Name12("A", "TXT"), Name12("KWF"), Name12("B"),
                                      Name12("KWFOO", "BAT"), Name12("C", "EXE"), ""}));
  EXPECT_EQ(tables.entry(1), ListingLine("A", "TXT"));
  EXPECT_FALSE(h.machine().file.is_open());
}

TEST(ListingReadings, LongListingStopsAt115ItemsOr115Entries) {
  ProgramHarness h;
  h.dir().WriteFile("KWF", ListingFile(NumberedEntries(126)));  // 4 header lines
  DirectoryTables tables;
  ReadListingInOrder(h.machine().file, tables);
  EXPECT_EQ(tables.name(111), Name12("F111", "TXT"));
  EXPECT_EQ(tables.name(112), "");

  ReadFileEntries(h.machine().file, tables);
  EXPECT_EQ(tables.name(1), Name12("F001", "TXT"));
  EXPECT_EQ(tables.name(115), Name12("F115", "TXT"));
}

TEST(ListingReadings, LineThatACommaDividesIsJudgedWholeAndGivesOneEntry) {
  ProgramHarness h;
  h.dir().WriteFile(
      "KWF", ListingFile({"BIG      DAT   1,234,567   1-02-90  12:00p", ListingLine("A", "TXT")}));
  DirectoryTables tables;
  ReadListingInOrder(h.machine().file, tables);
  EXPECT_EQ(Names(tables, 1, 3),
            (std::vector<std::string>{Name12("BIG", "DAT"), Name12("A", "TXT"), ""}));
  EXPECT_EQ(tables.entry(5), "BIG      DAT   1");
  EXPECT_EQ(tables.entry(6), "234");
  EXPECT_EQ(tables.entry(7), "567   1-02-90  12:00p");
  ReadFileEntries(h.machine().file, tables);
  EXPECT_EQ(Names(tables, 1, 3),
            (std::vector<std::string>{Name12("BIG", "DAT"), Name12("A", "TXT"), ""}));
  EXPECT_EQ(tables.entry(1), "BIG      DAT   1");
}

// Commas far beyond the length of a listing line: the line's first item is judged by the start
// of the line, every further item by its own date columns.
TEST(ListingReadings, LineThatCommasDivideIntoHundredsOfItems) {
  std::string commas;
  for (int i = 0; i < 300; ++i) commas += ",y";
  ProgramHarness h;
  h.dir().WriteFile("KWF", "BIG      DAT   1,234,567   1-02-90  12:00p" + commas + "," +
                               ListingLine("OTHER", "TXT") + "\r\n" + ListingLine("A", "TXT") +
                               "\r\n");
  DirectoryTables tables;
  ReadFileEntries(h.machine().file, tables);
  EXPECT_EQ(Names(tables, 1, 4),
            (std::vector<std::string>{Name12("BIG", "DAT"), Name12("OTHER", "TXT"),
                                      Name12("A", "TXT"), ""}));
  ReadListingInOrder(h.machine().file, tables);  // 115 items, all of the first line
  EXPECT_EQ(Names(tables, 1, 2), (std::vector<std::string>{Name12("BIG", "DAT"), ""}));
}

TEST(ListingReadings, MissingListingIsAnError) {
  ProgramHarness h;
  DirectoryTables tables;
  try {
    ReadFileEntries(h.machine().file, tables);
    FAIL() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 53);
  }
}

DirectoryTables Letters(std::string_view letters) {
  DirectoryTables tables;
  for (size_t i = 0; i < letters.size(); ++i) tables.entry(static_cast<int>(i + 1)) = letters[i];
  RefreshNames(tables);
  return tables;
}

std::string Order(const DirectoryTables& tables, int count) {
  std::string order;
  for (int p = 1; p <= count; ++p) order += tables.entry(p).empty() ? "_" : tables.entry(p);
  return order;
}

TEST(Moves, EntriesAToJBackAndForth) {
  struct Step {
    int from, to;
    const char* order;
  } steps[] = {
      {5, 2, "aebcdfghij"}, {2, 5, "abcdefghij"}, {1, 10, "bcdefghija"},   {10, 1, "abcdefghij"},
      {3, 9, "abdefghicj"}, {9, 3, "abcdefghij"}, {10, 11, "abcdefghi_j"},
  };
  DirectoryTables tables = Letters("abcdefghij");
  for (const Step& step : steps) {
    MoveEntry(tables, step.from, step.to, 40);
    EXPECT_EQ(Order(tables, static_cast<int>(std::string_view(step.order).size())), step.order)
        << step.from << " to " << step.to;
    EXPECT_EQ(tables.name(1), tables.entry(1));
  }
}

TEST(Moves, FortyEntriesTowardsTheEnd) {
  DirectoryTables tables;
  for (int p = 1; p <= 40; ++p) tables.entry(p) = FileName(p);
  MoveEntry(tables, 2, 38, kVeldra5Profile.list_size);
  EXPECT_EQ(tables.entry(1), "F001");
  for (int p = 2; p <= 37; ++p) EXPECT_EQ(tables.entry(p), FileName(p + 1));
  EXPECT_EQ(tables.entry(38), "F002");
  EXPECT_EQ(tables.entry(39), "F039");
  EXPECT_EQ(tables.entry(40), "F040");
}

TEST(Moves, FromTheFurtherListInto30) {
  DirectoryTables tables;
  for (int p = 1; p <= 50; ++p) tables.entry(p) = FileName(p);
  MoveEntry(tables, 45, 3, kVeldra1Profile.list_size);
  EXPECT_EQ(tables.entry(2), "F002");
  EXPECT_EQ(tables.entry(3), "F045");
  for (int p = 4; p <= 30; ++p) EXPECT_EQ(tables.entry(p), FileName(p - 1));
  EXPECT_EQ(tables.entry(31), "F031");  // the former entry 30 has left the table
  EXPECT_EQ(tables.entry(45), "");
  EXPECT_EQ(tables.name(45), "");
  EXPECT_EQ(tables.entry(46), "F046");
}

TEST(Moves, OnlyNumbersTheTablesHoldAreMoved) {
  struct Case {
    int from, to, list_size;
    bool valid;
  } cases[] = {
      {7, 7, 40, false},  {0, 3, 40, false},  {3, 0, 40, false},  {116, 3, 40, false},
      {-1, 3, 40, false}, {3, 41, 40, false}, {3, 31, 30, false}, {115, 1, 40, true},
      {1, 40, 40, true},  {45, 30, 30, true}, {2, 1, 30, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidMove(c.from, c.to, c.list_size), c.valid)
        << c.from << " to " << c.to << " of " << c.list_size;
  }
}

TEST(FurtherFiles, ThirtyLinesNumbered31To112) {
  DirectoryTables tables;
  for (int p = 1; p <= 115; ++p) tables.entry(p) = Name12(FileName(p), "TXT");
  tables.entry(45).clear();
  RefreshNames(tables);
  ProgramHarness h;
  PrintFurtherFiles(h.machine().printer, tables);

  auto column = [&](int number) {
    return " " + std::to_string(number) + " . " + tables.name(number);
  };
  auto pad = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  std::string expected;
  for (int r = 31; r <= 60; ++r) {
    std::string line = pad(column(r), 21) + column(r + 30);
    line = r <= 52 ? pad(line, 43) + column(r + 60) : line + " ";
    expected += line + "\r\n";
  }
  EXPECT_EQ(h.printed(), expected);
  EXPECT_NE(expected.find(" 45 . " + std::string(15, ' ') + " 75 . F075     TXT"),
            std::string::npos);
  EXPECT_NE(expected.find(" 52 . F052     TXT    82 . F082     TXT     112 . F112     TXT\r\n"),
            std::string::npos);
  EXPECT_NE(expected.find(" 53 . F053     TXT    83 . F083     TXT \r\n"), std::string::npos);
}

TEST(FileOrderDialogue, MoveShowsTheRowsAgainInFourColumns) {
  ProgramHarness h("2\r38\rQ\r");
  std::vector<std::string> entries;
  for (int i = 1; i <= 40; ++i) entries.push_back(ListingLine(FileName(i), "TXT"));
  h.dir().WriteFile("KWF", ListingFile(entries));
  LabelJob job;
  RunFileOrderDialogue(h.machine(), kVeldra5Profile, job);
  EXPECT_EQ(h.printed(), "");
  EXPECT_EQ(job.directory.name(38), Name12("F002", "TXT"));
  // The screen has scrolled: the last rows shown are those after the move, then the
  // instructions and the questions.
  std::string screen = h.ScreenText();
  EXPECT_NE(
      screen.find(" 1 . F001     TXT   11 . F012     TXT   21 . F022     TXT 31 .F032     TXT\n"
                  " 2 . F003     TXT   12 . F013     TXT   22 . F023     TXT 32 .F033     TXT\n"),
      std::string::npos);
  EXPECT_NE(
      screen.find(" 8 . F009     TXT   18 . F019     TXT   28 . F029     TXT 38 .F002     TXT\n"
                  " 9 . F010     TXT   19 . F020     TXT   29 . F030     TXT 39 .F039     TXT\n"),
      std::string::npos);
  EXPECT_NE(screen.find("get a printed list of files above 40. Enter a Q to quit.\n\n"
                        "Which number is to be moved ? Q\n"),
            std::string::npos);
}

TEST(FileOrderDialogue, NumbersOutsideTheTablesAreRefusedAndMoveNothing) {
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {{"7", "7"},  {"116", "1"}, {"1", "31"},    {"abc", "3"}, {"0", "2"},
               {"-1", "2"}, {"2", "0"},   {"2.4", "1.6"}, {"1E30", "1"}};
  for (const Case& c : cases) {
    ProgramHarness h(std::string(c.from) + "\r" + c.to + "\rq\r");
    h.dir().WriteFile("KWF", ListingFile({ListingLine("A", "TXT"), ListingLine("B", "TXT")}));
    LabelJob job;
    RunFileOrderDialogue(h.machine(), kVeldra1Profile, job);
    EXPECT_EQ(Names(job.directory, 1, 3),
              (std::vector<std::string>{Name12("A", "TXT"), Name12("B", "TXT"), ""}));
    std::string screen = h.ScreenText();
    std::string tail = "Which number is to be moved ? " + std::string(c.from) +
                       "\nNUMBER OF THE LOCATION TO WHICH IT IS TO BE MOVED ? " + c.to +
                       "\nINVALID ENTRY. TRY AGAIN.\n\nWhich number is to be moved ? q\n";
    EXPECT_EQ(screen.substr(screen.size() - std::min(screen.size(), tail.size())), tail)
        << c.from << " to " << c.to;
  }

  ProgramHarness h("1.6\r1\rq\r");  // 1.6 is number 2
  h.dir().WriteFile("KWF", ListingFile({ListingLine("A", "TXT"), ListingLine("B", "TXT")}));
  LabelJob job;
  RunFileOrderDialogue(h.machine(), kVeldra1Profile, job);
  EXPECT_EQ(Names(job.directory, 1, 2),
            (std::vector<std::string>{Name12("B", "TXT"), Name12("A", "TXT")}));
  EXPECT_NE(h.ScreenText().find(" 1 . B        TXT   11 .                21 .\n"
                                " 2 . A        TXT   12 .                22 .\n"),
            std::string::npos);
}

TEST(FileOrderDialogue, FurtherListAtTheSecondQuestionDropsTheFirstAnswer) {
  ProgramHarness h("3\rf\rQ\r");
  h.dir().WriteFile("KWF", ListingFile(NumberedEntries(3)));
  LabelJob job;
  RunFileOrderDialogue(h.machine(), kVeldra5Profile, job);
  size_t line_ends = 0;
  for (size_t at = h.printed().find("\r\n"); at != std::string::npos;
       at = h.printed().find("\r\n", at + 1)) {
    ++line_ends;
  }
  EXPECT_EQ(line_ends, 30u);
  EXPECT_EQ(h.printed().substr(0, 6), " 31 . ");
  EXPECT_EQ(job.directory.name(3), Name12("F003", "TXT"));  // nothing moved
  // After the list: the rows again (not cleared), the instructions, the first question anew.
  std::string screen = h.ScreenText();
  std::string after_list = "NUMBER OF THE LOCATION TO WHICH IT IS TO BE MOVED ? f\n";
  ASSERT_NE(screen.find(after_list), std::string::npos) << screen;
  EXPECT_EQ(screen.substr(screen.find(after_list) + after_list.size()),
            " 1 . F001     TXT   11 .                21 .  31 .\n"
            " 2 . F002     TXT   12 .                22 .  32 .\n"
            " 3 . F003     TXT   13 .                23 .  33 .\n"
            " 4 .                14 .                24 .  34 .\n"
            " 5 .                15 .                25 .  35 .\n"
            " 6 .                16 .                26 .  36 .\n"
            " 7 .                17 .                27 .  37 .\n"
            " 8 .                18 .                28 .  38 .\n"
            " 9 .                19 .                29 .  39 .\n"
            " 10 .               20 .                30 .  40 .\n"
            "\n"
            "Changes can be made in the order of the files listed by entering the\n"
            "number of the file to be moved and then the number of the position where\n"
            "it is to be moved. If there are more than 40 files on the disk you can\n"
            "bring files not listed above into the list to be printed. Enter an F to\n"
            "get a printed list of files above 40. Enter a Q to quit.\n"
            "\n"
            "Which number is to be moved ? Q\n");
}

}  // namespace
}  // namespace talven::disklabel
