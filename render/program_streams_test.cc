// The fixture streams are what the suite's programs send (each one a run of a program's own
// body); these tables hold the byte examples of the programs' descriptions. The interpreter then
// places them on the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "render/pcl_interpreter.h"
#include "testing/fixture_streams.h"
#include "testing/power_on_page.h"
#include "testing/recording_canvas.h"

namespace talven::render {
namespace {

using namespace testing;

std::string Hex(std::string_view bytes) {
  std::string out;
  char two[4];
  for (const char c : bytes) {
    std::snprintf(two, sizeof two, "%02X ", static_cast<unsigned char>(c));
    out += two;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::string Slice(const std::string& stream, const std::string& from, size_t length) {
  const size_t at = stream.find(from);
  return at == std::string::npos ? std::string() : stream.substr(at, length);
}

struct HexCase {
  const char* name;
  std::string actual;
  const char* expected;
};

// What gtest shows of a case (its name), instead of the case's raw bytes.
void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }

class FixtureBytesTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(FixtureBytesTest, MatchesTheProgramsBytes) {
  EXPECT_EQ(Hex(GetParam().actual), GetParam().expected);
}

std::string MirelaRow(int n) {
  const std::string stream = MirelaStream("12", "");
  const std::string start = "\x1b(3@\r\n\x1b*p " + std::to_string(n) + "Y";
  const size_t at = stream.find(start);
  const size_t next = stream.find("\x1b(3@\r\n\x1b*p", at + 1);
  return stream.substr(at, next - at);
}

std::string MireloRow(int d) {
  const std::string stream = MireloStream();
  const size_t at = stream.find("\x1b&a " + std::to_string(d) + "V");
  const size_t next = stream.find("\x1b&a " + std::to_string(d + 50) + "V");
  return stream.substr(at, next - at);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, FixtureBytesTest,
    ::testing::Values(
        HexCase{"kovin_recipient_line_1", Slice(KovinEnvelopeStream("D", "E"), "\x1b&l3D", 23),
                "1B 26 6C 33 44 1B 2A 70 36 35 30 59 1B 2A 70 31 32 30 30 58 44 0D 0A"},
        HexCase{"kovin_recipient_line_2", Slice(KovinEnvelopeStream("D", "E"), "\x1b*p1200XE", 11),
                "1B 2A 70 31 32 30 30 58 45 0D 0A"},
        HexCase{"kovin_empty_return_block", KovinEnvelopeStream("D", "E").substr(0, 31),
                "1B 26 6C 30 4C 1B 26 61 30 56 1B 28 58 1B 26 6C 36 44 1B 28 73 33 42 "
                "0D 0A 0D 0A 0D 0A 0D 0A"},
        HexCase{"kovin_empty_closing_font",
                KovinEnvelopeStream("D", "E").substr(KovinEnvelopeStream("D", "E").size() - 4),
                "0C 1B 28 58"},
        HexCase{"mirela_row_130", MirelaRow(130), "1B 28 33 40 0D 0A 1B 2A 70 20 31 33 30 59 C4"},
        HexCase{"mirela_row_100", MirelaRow(100),
                "1B 28 33 40 0D 0A 1B 2A 70 20 31 30 30 59 C4 C4 1B 2A 70 20 31 30 36 59 1B 28 "
                "31 32 58 20 31 30 30 20 0D 0A"},
        HexCase{"mirelo_start", MireloStream().substr(0, 7), "1B 26 6C 30 45 0D 0A"},
        HexCase{"mirelo_row_100", MireloRow(100), "1B 26 61 20 31 30 30 56 5F 5F 0D 0A 0D 0A"},
        HexCase{"mirelo_row_150", MireloRow(150), "1B 26 61 20 31 35 30 56 5F 0D 0A"},
        HexCase{"mirelo_row_200", MireloRow(200),
                "1B 26 61 20 32 30 30 56 5F 5F 1B 26 61 20 32 36 30 56 20 32 30 30 20 0D 0A"},
        HexCase{"mirelo_row_300", MireloRow(300), "1B 26 61 20 33 30 30 56 5F 5F 0D 0A"},
        HexCase{"mirelo_ending", MireloStream().substr(MireloStream().size() - 8),
                "0C 1B 26 6C 33 45 0D 0A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixtureBytesTest, BoxframeSendsItsFrameLines) {
  const std::string stream = BoxframeStream();
  EXPECT_EQ(stream.size(), 373u);
  const std::string top = "\xDE" + std::string(32, '\xDF') + "\xDD\r\n";
  const std::string side = "\xDE" + std::string(32, ' ') + "\xDD\r\n";
  const std::string bottom = "\xDE" + std::string(32, '\xDC') + "\xDD\r\n";
  std::string sides;
  for (int i = 0; i < 8; ++i) sides += side;
  EXPECT_EQ(Hex(stream), Hex("\x1b(3@\x1b&a90V\r\n" + top + sides + bottom + "\f"));
}

TEST(FixtureBytesTest, LabelReportTextIsMovedToTheNextChannelLine) {
  // 33 bytes precede the 53-character report text on its line, so the channel ends it first.
  const std::string stream = VeldraTitleLabelStream("ABC", "5", "0");
  EXPECT_NE(stream.find("\x1b*p1917Y\r\nAFTER THE CHANGES"), std::string::npos) << Hex(stream);
}

// ---- On the page (letter paper, logical page 75 dots in from the left edge) ----

using testing::kLeftEdge;

const FontMap kFonts = {
    {5, {true, 10, 30, 3, "DejaVu Serif"}},  // a title font
    {12, {true, 10, 14, 0, "DejaVu Sans"}},  // the rulers' favourite font
};

struct Printed {
  explicit Printed(const std::string& stream) : interpreter(canvas, kLetter, kFonts) {
    interpreter.Run(stream);
  }
  RecordingCanvas canvas;
  PclInterpreter interpreter;
};

std::vector<GlyphMark> GlyphsOf(const Printed& printed, uint8_t code) {
  std::vector<GlyphMark> found;
  for (const auto& page : printed.canvas.pages) {
    for (const auto& g : page.glyphs) {
      if (g.code == code) found.push_back(g);
    }
  }
  return found;
}

TEST(ProgramPagesTest, BoxframeFrameLinesFollowTheDecipointPosition) {
  Printed printed(BoxframeStream());
  ASSERT_EQ(printed.canvas.pages.size(), 1u);
  // ESC &a90V: 90 decipoints (37.5 dots) below the 1/2-inch top margin; CR LF: one line down.
  const double top_baseline = 150 + 37.5 + 50;
  const auto corners = GlyphsOf(printed, 0xDE);
  ASSERT_EQ(corners.size(), 10u);
  for (size_t i = 0; i < corners.size(); ++i) {
    EXPECT_DOUBLE_EQ(corners[i].x, kLeftEdge);
    EXPECT_DOUBLE_EQ(corners[i].y, top_baseline + 50.0 * i);
  }
  const auto right = GlyphsOf(printed, 0xDD);
  ASSERT_EQ(right.size(), 10u);
  EXPECT_DOUBLE_EQ(right[0].x, kLeftEdge + 33 * 30);
  EXPECT_EQ(GlyphsOf(printed, 0xDF).size(), 32u);
  EXPECT_EQ(GlyphsOf(printed, 0xDC).size(), 32u);
}

TEST(ProgramPagesTest, MirelaTicksEveryTenDotsAndLabelsEveryHundred) {
  Printed printed(MirelaStream("12", "3"));
  ASSERT_EQ(printed.canvas.pages.size(), 1u);
  std::multiset<double> tick_rows;
  for (const auto& tick : GlyphsOf(printed, 0xC4)) tick_rows.insert(tick.y - 150);
  for (int n = 0; n <= 2900; n += 10) {
    const size_t expected = n % 50 == 0 ? 2 : 1;  // long ticks at multiples of 50
    EXPECT_EQ(tick_rows.count(n), expected) << "row " << n;
  }
  EXPECT_EQ(tick_rows.size(), 291u + 59u);

  // Labels: the digits of N at dot row N + 6 in the favourite font (row 0: "0" at 80 dots).
  std::map<double, std::string> labels;
  for (const auto& g : printed.canvas.pages[0].glyphs) {
    if (g.code >= '0' && g.code <= '9' && g.x < kLeftEdge + 300) labels[g.y - 150] += g.code;
  }
  EXPECT_EQ(labels.size(), 30u);
  EXPECT_EQ(labels[0], "0");
  for (int n = 100; n <= 2900; n += 100) EXPECT_EQ(labels[n + 6], std::to_string(n));

  // The title column between the half blocks at 300 and 385 dots reads DOT RULER, then by KEL.
  std::string column;
  for (const auto& g : printed.canvas.pages[0].glyphs) {
    if (g.x > kLeftEdge + 300 && g.x < kLeftEdge + 385 && g.code != ' ') column += g.code;
  }
  EXPECT_EQ(column, "DOTRULERbyKEL");
  EXPECT_EQ(GlyphsOf(printed, 'D').at(0).x, kLeftEdge + 330);
  // A letter of a hundred row follows the row's label and its line end: N + 6 + 50 dots.
  EXPECT_EQ(GlyphsOf(printed, 'D').at(0).y, 150 + 500 + 6 + 50);
  EXPECT_EQ(GlyphsOf(printed, 'b').at(0).y, 150 + 1600 + 6 + 50);
  EXPECT_EQ(GlyphsOf(printed, 'D').at(0).face, kFonts.at(12));
  EXPECT_EQ(printed.interpreter.unknown_font_ids(), std::set<int>{3});  // the exit font
}

TEST(ProgramPagesTest, MireloTicksEveryFiftyDecipoints) {
  Printed printed(MireloStream());
  ASSERT_EQ(printed.canvas.pages.size(), 1u);
  std::set<double> rows;
  for (const auto& tick : GlyphsOf(printed, '_')) {
    if (tick.x == kLeftEdge) rows.insert(std::round(tick.y * 1000) / 1000);  // first tick
  }
  std::set<double> expected;
  for (int d = 100; d <= 7300; d += 50) expected.insert(std::round(d * 300000.0 / 720) / 1000);
  EXPECT_EQ(rows, expected);
  const auto title = GlyphsOf(printed, 'D');
  ASSERT_FALSE(title.empty());
  EXPECT_DOUBLE_EQ(title[0].y, 3700 * 300.0 / 720);
  EXPECT_DOUBLE_EQ(title[0].x, kLeftEdge + 20 * 30);
  EXPECT_DOUBLE_EQ(printed.interpreter.state().top_margin, 150);  // &l3E after the page
}

TEST(ProgramPagesTest, KovinRecipientLineOneAt1200Right650Down) {
  Printed printed(KovinEnvelopeStream("DORA", "EAST ROAD"));
  ASSERT_EQ(printed.canvas.pages.size(), 1u);
  // Perforation skip off: the DeskJet's top margin is 0, so 650 dots down is row 650.
  const auto d = GlyphsOf(printed, 'D').at(0);
  EXPECT_DOUBLE_EQ(d.x, kLeftEdge + 1200);
  EXPECT_DOUBLE_EQ(d.y, 650);
  const auto e = GlyphsOf(printed, 'E').at(0);  // line 2: one line at 3 lines per inch lower
  EXPECT_DOUBLE_EQ(e.x, kLeftEdge + 1200);
  EXPECT_DOUBLE_EQ(e.y, 750);
  EXPECT_EQ(printed.interpreter.unknown_font_ids(), std::set<int>{0});  // ESC ( X
  EXPECT_EQ(d.face.weight, 3);
}

TEST(ProgramPagesTest, VeldraTitleAtTheComputedColumnAndRow) {
  Printed printed(VeldraTitleLabelStream("ABC", "5", "0"));
  ASSERT_EQ(printed.canvas.pages.size(), 1u);
  const auto& first = printed.canvas.pages[0].glyphs.at(0);
  EXPECT_EQ(VeldraTitleColumn(3), 361);
  EXPECT_EQ(first.code, 'A');
  EXPECT_DOUBLE_EQ(first.x, kLeftEdge + 361);
  EXPECT_DOUBLE_EQ(first.y, 150 + kVeldraOneLineRow);
  EXPECT_EQ(first.face, kFonts.at(5));
  // The report: the exit font 0 is unknown, so the built-in 10-pitch font prints it, one line
  // below row 1917 because the channel ended the line before its text.
  const auto a = GlyphsOf(printed, 'F');
  ASSERT_FALSE(a.empty());
  EXPECT_DOUBLE_EQ(a[0].y, 150 + 1917 + 50);
  EXPECT_EQ(a[0].face, (FontFace{false, 10, 12, 3, ""}));
}

}  // namespace
}  // namespace talven::render
