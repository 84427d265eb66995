#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "common/number.h"
#include "rulers/decipoint_ruler.h"
#include "rulers/dot_ruler.h"
#include "rulers/programs.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::rulers {
namespace {

using testing::Hex;
using testing::ProgramHarness;

const std::string kCrLf = "\r\n";
const std::string kDotTick = "\xC4";
const std::string kLeftSide = "\xDD";
const std::string kRightSide = "\xDE";

std::string Esc(std::string_view command) { return "\x1b" + std::string(command); }

std::string Text(int value) { return NumberText(static_cast<Number>(value)); }

/// The bytes from `begin` up to, not including, `end` (or to the end of the stream when `end`
/// does not follow); empty when `begin` is missing.
std::string Between(const std::string& stream, const std::string& begin, const std::string& end) {
  size_t from = stream.find(begin);
  if (from == std::string::npos) return "";
  size_t to = stream.find(end, from + begin.size());
  return stream.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

/// Every line of the stream between channel line ends.
std::vector<std::string> Lines(const std::string& stream) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t to; (to = stream.find(kCrLf, from)) != std::string::npos; from = to + 2) {
    lines.push_back(stream.substr(from, to - from));
  }
  lines.push_back(stream.substr(from));
  return lines;
}

size_t Count(const std::string& stream, const std::string& what) {
  size_t count = 0;
  for (size_t at = stream.find(what); at != std::string::npos; at = stream.find(what, at + 1)) {
    ++count;
  }
  return count;
}

/// The values of the first position command of every row, in the order sent.
std::vector<int> RowsSent(const std::string& stream, const std::string& pattern) {
  std::vector<int> rows;
  const std::regex row(pattern);
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), row);
       it != std::sregex_iterator(); ++it) {
    rows.push_back(std::stoi((*it)[1].str()));
  }
  return rows;
}

// ---- The dot ruler ----

std::string DotRowStart(int row) {
  return Esc("(3@") + kCrLf + Esc("*p" + Text(row) + "Y") + kDotTick;
}

/// The bytes of one row of the dot ruler in a whole run's stream.
std::string DotRow(const std::string& stream, int row) {
  return Between(stream, DotRowStart(row),
                 row == kDotRuler.last_row ? "\f" : DotRowStart(row + 10));
}

std::string TitleCell(const std::string& font, std::string_view letter) {
  return Esc("*p300X") + Esc("(3@") + Esc("*p300X") + kLeftSide + font + std::string(letter) +
         Esc("(3@") + Esc("*p385X") + kRightSide + kCrLf;
}

std::string DotLabel(int row, const std::string& font) {
  return Esc("*p" + Text(row + 6) + "Y") + font + Text(row) + " " + kCrLf;
}

std::string RunDotRuler(const std::string& typed, int* status = nullptr) {
  ProgramHarness h(typed);
  int exit_status = h.Run(RunMirela);
  if (status) *status = exit_status;
  return h.printed();
}

TEST(DotRuler, RowsWithTheFavouriteFont12) {
  const std::string font = Esc("(12X");
  struct Case {
    int row;
    std::string bytes;
  } cases[] = {
      {0, DotRowStart(0) + kDotTick + Esc("*p6X") + font + Esc("*p80X") + "0" + kCrLf},
      {10, DotRowStart(10)},
      {50, DotRowStart(50) + kDotTick + kCrLf},
      {100, Hex("1B 28 33 40 0D 0A 1B 2A 70 20 31 30 30 59 C4 C4 1B 2A 70 20 31 30 36 59 1B 28 31 "
                "32 58 20 31 30 30 20 0D 0A")},
      {130, Hex("1B 28 33 40 0D 0A 1B 2A 70 20 31 33 30 59 C4")},
      {480, DotRowStart(480)},
      {500, DotRowStart(500) + kDotTick + DotLabel(500, font) + TitleCell(font, "D")},
      {520, DotRowStart(520) + TitleCell(font, "")},
      {800, DotRowStart(800) + kDotTick + DotLabel(800, font) + TitleCell(font, "")},
      {1340, DotRowStart(1340) + TitleCell(font, "")},
      {1360, DotRowStart(1360)},
      {1500, DotRowStart(1500) + kDotTick + DotLabel(1500, font) + Esc("*p600X") +
                 "Dot Ruler in increments of 10 dots." + kCrLf},
      {1580, DotRowStart(1580)},
      {1600, DotRowStart(1600) + kDotTick + DotLabel(1600, font) + TitleCell(font, "b")},
      {1650, DotRowStart(1650) + kDotTick + kCrLf},
      {2300, DotRowStart(2300) + kDotTick + DotLabel(2300, font) + TitleCell(font, "L")},
      {2340, DotRowStart(2340) + TitleCell(font, "")},
      {2360, DotRowStart(2360)},
      {2400, DotRowStart(2400) + kDotTick + DotLabel(2400, font)},
      {2900, DotRowStart(2900) + kDotTick + DotLabel(2900, font)},
  };
  const std::string stream = RunDotRuler("12\r5\r");
  for (const Case& c : cases) EXPECT_EQ(DotRow(stream, c.row), c.bytes) << "row " << c.row;
}

TEST(DotRuler, TitleColumnSpellsDotRulerByKel) {
  // With no favourite font a cell's letter stands between the left side and the default font.
  const std::string stream = RunDotRuler("\r\r");
  std::string column;
  for (int row : Rows(kDotRuler)) {
    const std::string letter = Between(DotRow(stream, row), kLeftSide, Esc("(3@") + Esc("*p385X"));
    if (!letter.empty()) column += letter.size() == 1 ? "." : letter.substr(1);
  }
  // A cell every 20 dots from 500 to 2340, none in the gap from 1360 to 1580; one group for
  // each hundred dots.
  EXPECT_EQ(column,
            "D...."
            "O...."
            "T...."
            "....."
            "R...."
            "U...."
            "L...."
            "E...."
            "R.."
            "b...."
            "y...."
            "....."
            "K...."
            "....."
            "E...."
            "....."
            "L..");
}

TEST(DotRuler, AnEmptyFavouriteFontLeavesTheDefaultFont) {
  const std::string stream = RunDotRuler("\r\r");
  EXPECT_EQ(DotRow(stream, 0),
            DotRowStart(0) + kDotTick + Esc("*p6X") + Esc("*p80X") + "0" + kCrLf);
  EXPECT_EQ(DotRow(stream, 100), DotRowStart(100) + kDotTick + DotLabel(100, ""));
  EXPECT_EQ(DotRow(stream, 600),
            DotRowStart(600) + kDotTick + DotLabel(600, "") + TitleCell("", "O"));
  EXPECT_EQ(Count(stream, Esc("(X")), 1u);  // only the exit font
}

TEST(DotRuler, EndingSelectsTheExitFontAfterTheFormFeed) {
  struct Case {
    const char* typed;
    std::string ending;
  } cases[] = {
      {"12\r\r", Hex("0C 1B 28 58 0D 0A")},
      {"12\r5\r", Hex("0C 1B 28 35 58 0D 0A")},
      {"12\r  \"7,8\" x\r", "\f" + Esc("(7,8X") + kCrLf},
      {"12\rAB, CD\r", "\f" + Esc("(ABX") + kCrLf},
  };
  for (const Case& c : cases) {
    const std::string stream = RunDotRuler(c.typed);
    EXPECT_EQ(stream.substr(stream.rfind('\f')), c.ending) << c.typed;
    EXPECT_EQ(Between(stream, DotRowStart(2900), "\f") + c.ending,
              stream.substr(stream.find(DotRowStart(2900))));
  }
}

TEST(DotRuler, TheFavouriteFontIsTheWholeTypedLine) {
  struct Case {
    const char* typed;
    std::string selection;
  } cases[] = {
      {" 12 \r\r", Esc("( 12 X")},
      {"1,2\r\r", Esc("(1,2X")},
      {"\"9\"\r\r", Esc("(\"9\"X")},
  };
  for (const Case& c : cases) {
    const std::string stream = RunDotRuler(c.typed);
    EXPECT_EQ(DotRow(stream, 200), DotRowStart(200) + kDotTick + DotLabel(200, c.selection))
        << c.typed;
  }
}

TEST(DotRuler, StreamHas291RowsInOrderAndATypicalLength) {
  const std::string stream = RunDotRuler("12\r5\r");
  std::vector<int> expected = Rows(kDotRuler);
  ASSERT_EQ(expected.size(), 291u);
  EXPECT_EQ(expected.front(), 0);
  EXPECT_EQ(expected.back(), 2900);
  EXPECT_EQ(RowsSent(stream, "\x1b\\(3@\r\n\x1b\\*p (\\d+)Y\xC4"), expected);
  EXPECT_EQ(Count(stream, Esc("*p600X")), 1u);
  EXPECT_EQ(Count(stream, kLeftSide), 81u);
  EXPECT_EQ(Count(stream, kRightSide), 81u);
  EXPECT_TRUE(stream.ends_with(Hex("0C 1B 28 35 58 0D 0A")));
  // Favourite font 12 and exit font 5: the length of a typical ruler, for benchmarks.
  EXPECT_EQ(stream.size(), 8443u);
}

TEST(DotRuler, AFavouriteFontOf36CharactersReachesTheChannelsLimit) {
  const std::string font35(35, 'F');
  const std::string font36(36, 'F');

  const std::string fits = RunDotRuler(font35 + "\r\r");
  size_t longest = 0;
  for (const std::string& line : Lines(fits)) longest = std::max(longest, line.size());
  EXPECT_EQ(longest, 79u);
  EXPECT_EQ(Count(fits, kCrLf + kCrLf), 0u);

  // From 1000 dots down, a title cell on its tick's line fills the 80 columns exactly: the
  // channel's own line end follows the right side, then the statement's.
  const std::string full = RunDotRuler(font36 + "\r\r");
  const std::string selection = Esc("(" + font36 + "X");
  EXPECT_EQ(DotRow(full, 980), DotRowStart(980) + TitleCell(selection, ""));
  EXPECT_EQ(DotRow(full, 1020), DotRowStart(1020) + TitleCell(selection, "") + kCrLf);
  EXPECT_EQ(DotRow(full, 2340), DotRowStart(2340) + TitleCell(selection, "") + kCrLf);
  EXPECT_EQ(DotRow(full, 1100),
            DotRowStart(1100) + kDotTick + DotLabel(1100, selection) + TitleCell(selection, "L"));
  EXPECT_EQ(Count(full, kCrLf + kCrLf), 44u);
  EXPECT_EQ(RowsSent(full, "\x1b\\(3@\r\n\x1b\\*p (\\d+)Y\xC4"), Rows(kDotRuler));

  // A longer font selection no longer fits after its escape character: the channel's line end
  // falls between the two, as for every escape sequence.
  const std::string font60(60, 'F');
  const std::string split = RunDotRuler(font60 + "\r\r");
  EXPECT_EQ(DotRow(split, 1020), DotRowStart(1020) + Esc("*p300X") + Esc("(3@") + Esc("*p300X") +
                                     kLeftSide + "\x1b" + kCrLf + "(" + font60 + "X" + Esc("(3@") +
                                     Esc("*p385X") + kRightSide + kCrLf);
}

TEST(DotRuler, DialogueThenNothingOnTheScreenUntilTheNotice) {
  ProgramHarness asking("12\r");
  EXPECT_EQ(asking.Run(RunMirela), 2);  // the input ends at the second question
  EXPECT_EQ(asking.printed(), "");
  EXPECT_EQ(asking.ScreenText(),
            "\n\n"
            "Users of Laser and DeskJet printers sometimes need to know the distance\n"
            "between two points on the page in terms of dots. This program produces\n"
            "a ruler that can end guessing.\n"
            "\n"
            "The program will use your favorite soft font to print the few numbers\n"
            "and letters used - if it is presently in your printer and you know the\n"
            "number. If not, the default font will be used.\n"
            "\n"
            "WHAT IS THE NUMBER OF YOUR FAVORITE 12 TO 18 pt. SOFT FONT ? 12\n"
            "\n"
            "If you know the number of a soft font you want loaded after this program\n"
            "is finished, enter it below. If no entry is made, the printer will be\n"
            "returned to the default font.\n"
            "\n"
            "WHAT FONT ?\n");
  // The trailing blanks of "...printer will be " and "WHAT FONT ? " are held by the transcript
  // test of the built program.

  ProgramHarness done("12\r5\r");
  EXPECT_EQ(done.Run(RunMirela), 0);
  EXPECT_EQ(done.screen().RowText(0), std::string(31, ' ') + "MIRELA");
  EXPECT_EQ(done.screen().row(), 20);
  EXPECT_EQ(done.screen().column(), 0);
}

// ---- The decipoint ruler ----

std::string DeciRowStart(int row) { return Esc("&a" + Text(row) + "V") + "_"; }

std::string DeciRow(const std::string& stream, int row) {
  return Between(stream, DeciRowStart(row),
                 row == kDecipointRuler.last_row ? "\f" : DeciRowStart(row + 50));
}

std::string RunDecipointRuler() {
  ProgramHarness h;
  h.Run(RunMirelo);
  return h.printed();
}

TEST(DecipointRuler, RowsStartAndEnding) {
  struct Case {
    int row;
    std::string bytes;
  } cases[] = {
      {100, Hex("1B 26 61 20 31 30 30 56 5F 5F 0D 0A 0D 0A")},
      {150, Hex("1B 26 61 20 31 35 30 56 5F 0D 0A")},
      {200, Hex("1B 26 61 20 32 30 30 56 5F 5F 1B 26 61 20 32 36 30 56 20 32 30 30 20 0D 0A")},
      {250, DeciRowStart(250) + kCrLf},
      {300, Hex("1B 26 61 20 33 30 30 56 5F 5F 0D 0A")},
      {400, DeciRowStart(400) + "_" + Esc("&a 460V") + " 400 " + kCrLf},
      {1000, DeciRowStart(1000) + "_" + Esc("&a 1060V") + " 1000 " + kCrLf},
      {1100, DeciRowStart(1100) + "_" + kCrLf},
      {3600, DeciRowStart(3600) + "_" + Esc("&a 3660V") + " 3600 " + kCrLf + Esc("&a3700V") +
                 "                    DECIPOINT RULER IN 50 DECIPOINT INCREMENTS" + kCrLf},
      {3650, DeciRowStart(3650) + kCrLf},
      {7200, DeciRowStart(7200) + "_" + Esc("&a 7260V") + " 7200 " + kCrLf},
      {7250, DeciRowStart(7250) + kCrLf},
      {7300, Hex("1B 26 61 20 37 33 30 30 56 5F 5F 0D 0A")},
  };
  const std::string stream = RunDecipointRuler();
  for (const Case& c : cases) EXPECT_EQ(DeciRow(stream, c.row), c.bytes) << "row " << c.row;
  EXPECT_EQ(stream.substr(0, 7 + 14), Hex("1B 26 6C 30 45 0D 0A") + DeciRow(stream, 100));
  EXPECT_EQ(stream.substr(stream.size() - 21),
            DeciRow(stream, 7300) + Hex("0C 1B 26 6C 33 45 0D 0A"));
}

TEST(DecipointRuler, StreamHas145RowsLabelsEvery200AndOneTitleLine) {
  const std::string stream = RunDecipointRuler();
  std::vector<int> rows = Rows(kDecipointRuler);
  ASSERT_EQ(rows.size(), 145u);
  EXPECT_EQ(RowsSent(stream, "\x1b&a (\\d+)V_"), rows);

  std::vector<int> labels;
  for (int row = 200; row <= 7200; row += 200) labels.push_back(row + 60);
  EXPECT_EQ(RowsSent(stream, "\x1b&a (\\d+)V "), labels);
  EXPECT_EQ(Count(stream, "DECIPOINT RULER"), 1u);

  // The channel never inserts a line end of its own: the title line is the longest.
  size_t longest = 0;
  for (const std::string& line : Lines(stream)) longest = std::max(longest, line.size());
  EXPECT_EQ(longest, 70u);
  EXPECT_EQ(Count(stream, kCrLf + kCrLf), 1u);  // only after row 100
  // The length of the whole run, for benchmarks.
  EXPECT_EQ(stream.size(), 2416u);
}

TEST(DecipointRuler, AsksNothingAndEndsWithTheNotice) {
  ProgramHarness h;
  EXPECT_EQ(h.Run(RunMirelo), 0);
  EXPECT_EQ(h.keys().left(), 0u);
  EXPECT_EQ(h.screen().RowText(0), std::string(31, ' ') + "MIRELO");
  EXPECT_EQ(h.screen().row(), 20);
  EXPECT_EQ(h.screen().column(), 0);
}

}  // namespace
}  // namespace talven::rulers
