/*
 * Checks the parser by writing its events as short lines of text and comparing them with expected
 * lines. A table case goes through ParsePcl, Describe and one vector comparison, so the order,
 * number and content of its events are checked together. Two tests stand apart from the table: one
 * on recognising PCL XL streams, one that puts each byte value after ESC.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "render/pcl_parser.h"

namespace talven::render {
namespace {

std::string Visible(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    // char may be signed: without the cast a byte such as 0xFF would reach %02X sign-extended and
    // print as more than two digits.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", u);
      out += hex;
    }
  }
  return out;
}

/// One line per event, so that a failing case shows the whole difference.
std::vector<std::string> Describe(std::string_view stream) {
  std::vector<std::string> lines;
  for (const PclEvent& event : ParsePcl(stream)) {
    if (const auto* run = std::get_if<TextRun>(&event)) {
      lines.push_back("text " + Visible(run->bytes));
    } else if (const auto* escape = std::get_if<TwoCharEscape>(&event)) {
      lines.push_back(std::string("esc ") + escape->code);
    } else {
      // The only alternative left. std::get would throw for a further type in PclEvent, so a new
      // kind of event needs its own branch above.
      const auto& c = std::get<PclCommand>(event);
      char value[64];
      // %g drops trailing zeros, so 6.0 reads 6. The plus is added for a signed value of zero or
      // more; a negative one already shows its minus.
      std::snprintf(value, sizeof value, "%s%g", c.signed_value && c.value >= 0 ? "+" : "",
                    c.value);
      // An underscore stands for a missing group, which keeps the columns of the expected lines
      // alike: ESC ( 3 @ reads "cmd (_@ 3".
      std::string line = std::string("cmd ") + c.parameter + (c.group ? c.group : '_') +
                         c.terminator + " " + value;
      if (!c.data.empty()) line += " data " + Visible(c.data);
      lines.push_back(line);
    }
  }
  return lines;
}

// The name becomes part of the gtest name, so it must be unique and hold only letters, digits and
// underscores.
struct ParseCase {
  const char* name;
  std::string stream;
  std::vector<std::string> events;
};

// What gtest shows of a case (its name), instead of the case's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserTest, Events) { EXPECT_EQ(Describe(GetParam().stream), GetParam().events); }

using namespace std::string_literals;

// A literal is split after a hex escape when the next character is itself a hex digit, as in ESC
// E, or the compiler would read both as one longer escape. The s suffix keeps bytes after a zero
// byte, where a plain literal would end the string.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ParserTest,
    ::testing::Values(
        ParseCase{"plain_text", "AB\r\n\x0c", {"text AB<0D><0A><0C>"}},
        ParseCase{"no_group", "\x1b(3@", {"cmd (_@ 3"}},
        ParseCase{"empty_value_is_zero", "\x1b(X", {"cmd (_X 0"}},
        ParseCase{"group_and_value", "\x1b&l6D", {"cmd &lD 6"}},
        ParseCase{"blank_in_value_field", "\x1b*p 130Y", {"cmd *pY 130"}},
        ParseCase{"blank_after_digits", "\x1b(s10 H", {"cmd (sH 10"}},
        ParseCase{"number_text_of_font",
                  "\x0f\r\n\x1b( 12X\r\n",
                  {"text <0F><0D><0A>", "cmd (_X 12", "text <0D><0A>"}},
        ParseCase{"negative_is_relative", "\x1b*p-17X", {"cmd *pX -17"}},
        ParseCase{"plus_is_relative", "\x1b&a+720V", {"cmd &aV +720"}},
        ParseCase{"decimals", "\x1b(s16.67H", {"cmd (sH 16.67"}},
        ParseCase{"leading_point", "\x1b&l.5C", {"cmd &lC 0.5"}},
        ParseCase{"second_point_ends_value", "\x1b&a1.2.3H", {"cmd &aH 1.2"}},
        ParseCase{"combined_sequence", "\x1b&l6d3E", {"cmd &lD 6", "cmd &lE 3"}},
        ParseCase{"two_character",
                  "\x1b"
                  "E\x1b"
                  "9",
                  {"esc E", "esc 9"}},
        ParseCase{"escape_then_line_end", "\x1b\r\n(s10H", {"text <0D><0A>(s10H"}},
        ParseCase{"escape_escape",
                  "\x1b\x1b"
                  "E",
                  {"esc E"}},
        ParseCase{"control_byte_aborts", "\x1b&l6\rD", {"text <0D>D"}},
        ParseCase{"escape_aborts", "\x1b&l6\x1b(3@", {"cmd (_@ 3"}},
        ParseCase{"cut_off_at_end", "A\x1b&l6", {"text A"}},
        ParseCase{"lone_escape_at_end", "A\x1b", {"text A"}},
        ParseCase{"raster_data",
                  "\x1b*b3W\x01\x1b\x03"
                  "AB"s,
                  {"cmd *bW 3 data <01><1B><03>", "text AB"}},
        ParseCase{
            "transparent_data", "\x1b&p3X\x1b\r\nZ", {"cmd &pX 3 data <1B><0D><0A>", "text Z"}},
        ParseCase{"font_header_data",
                  "\x1b)s2W\x00\x40"
                  "C"s,
                  {"cmd )sW 2 data <00>@", "text C"}},
        ParseCase{"data_cut_off", "\x1b*b10W\x01\x02", {"cmd *bW 10 data <01><02>"}},
        ParseCase{"combined_with_data",
                  "\x1b*b1w\xff"
                  "2W\x0f\x0f",
                  {"cmd *bW 1 data <FF>", "cmd *bW 2 data <0F><0F>"}},
        ParseCase{"empty_answer", "\x1b(sH", {"cmd (sH 0"}},
        ParseCase{"huge_value_stays_finite", "\x1b*p99999999999999999999999X", {"cmd *pX 1e+12"}},
        ParseCase{"unknown_command_parsed", "\x1b&f1S", {"cmd &fS 1"}},
        // Raster planes carry data; the DeskJet's print mode (&k#W) does not.
        ParseCase{"plane_data",
                  "\x1b*b2m1v\x1b"
                  "1W\x07"s,
                  {"cmd *bM 2", "cmd *bV 1 data <1B>", "cmd *bW 1 data <07>"}},
        ParseCase{"print_mode_without_data", "\x1b&k1WAB", {"cmd &kW 1", "text AB"}},
        // Job control after the universal exit, and HP-GL/2 blocks, never become text.
        ParseCase{
            "job_control_lines",
            "\x1b%-12345X@PJL JOB\r\n@pjl enter language=pcl\n\x1b"
            "EA",
            {"cmd %_X -12345 data @PJL JOB<0D><0A>@pjl enter language=pcl<0A>", "esc E", "text A"}},
        ParseCase{"hpgl2_block",
                  "\x1b%0BIN;PD100,100;\x1b%0AB",
                  {"cmd %_B 0 data IN;PD100,100;", "cmd %_A 0", "text B"}},
        ParseCase{"hpgl2_block_to_the_end", "\x1b%1BPA0,0;", {"cmd %_B 1 data PA0,0;"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The words HP-PCL XL alone do not make a stream PCL XL: the cases expect a header at the start or
// after job control, and refuse the words inside ordinary text.
TEST(ParserTest, PclXlStreamsAreRecognised) {
  struct Case {
    std::string stream;
    bool pcl_xl;
  };
  const std::vector<Case> cases = {
      {") HP-PCL XL;2;0;Comment\r\n\xc0\x00", true},
      {"\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;3;0\r\n", true},
      {"\x1b"
       "E\x1b%-12345X@PJL\n( HP-PCL XL;2;0\n",
       true},
      {"\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n\x1b"
       "EHP-PCL XL",
       false},
      {"Text mentioning ) HP-PCL XL in a line", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPclXlStream(c.stream), c.pcl_xl) << Visible(c.stream);
}

// The line end ahead of the probe matters: it aborts a sequence that the byte may have opened, as
// ESC and '&' do. Without it the O of OK could be taken as the terminator.
TEST(ParserTest, EveryByteAfterEscapeIsSafe) {
  // Given ESC and each possible byte, then a probe text: the probe always survives.
  for (int b = 0; b < 256; ++b) {
    std::string stream = "\x1b";
    stream += static_cast<char>(b);
    stream += "\r\nOK";
    const auto events = ParsePcl(stream);
    // These two checks are ASSERT because the lines after them would otherwise call back() on an
    // empty vector or follow a null pointer.
    ASSERT_FALSE(events.empty()) << b;
    const auto* last = std::get_if<TextRun>(&events.back());
    ASSERT_NE(last, nullptr) << b;
    // Only the end is compared, as the line end, and for some bytes the byte itself, may stand in
    // the same run ahead of the probe.
    EXPECT_TRUE(last->bytes.ends_with("OK")) << b;
  }
}

}  // namespace
}  // namespace talven::render
