/*
 * Feeds ParseFontMap one well-formed map and a table of malformed ones. The good map is compared
 * whole, so a wrong default fails as surely as a wrong value. Each malformed map runs as its own
 * named case and must give back the exact message, line number included.
 */
#include "render/font_map.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace talven::render {
namespace {

TEST(FontMapTest, ReadsFixedAndProportionalFonts) {
  FontMap map;
  std::string error;
  ASSERT_TRUE(
      ParseFontMap("# title fonts\n"
                   "5 proportional 30 3 DejaVu Serif   # bold serif\n"
                   "\n"
                   "  12 fixed 16.67 8.5\n"
                   "20 proportional 14 Liberation Sans Narrow\n",
                   map, error))
      << error;
  // What a line leaves out is filled in: a proportional font gets pitch 10 and a missing weight
  // becomes 0. Font 20 has "Liberation" where a weight may stand, so the family starts there.
  EXPECT_EQ(map, (FontMap{{5, {true, 10, 30, 3, "DejaVu Serif"}},
                          {12, {false, 16.67, 8.5, 0, ""}},
                          {20, {true, 10, 14, 0, "Liberation Sans Narrow"}}}));
}

struct BadLine {
  const char* text;
  const char* error;
};

// A gtest name of `text`: its letters and digits, anything else as "_", after the case's number
// (two cases may differ only in what is left out).
std::string CaseName(size_t index, const std::string& text) {
  // The sixth case, "7 fixed 10", becomes "case5_7_fixed_10".
  std::string name = "case" + std::to_string(index) + "_";
  // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
  for (const char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// What gtest shows of a case: the line, not the case's raw bytes.
void PrintTo(const BadLine& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FontMapErrorTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(FontMapErrorTest, NamesTheLineAndTheFault) {
  FontMap map;
  std::string error;
  EXPECT_FALSE(ParseFontMap(GetParam().text, map, error));
  EXPECT_EQ(error, GetParam().error);
}

// Values are taken by position: in "7 fixed 10" the 10 is the pitch, so the height is what is
// missing. The 40000 case has a good first line, to show that lines are counted.
INSTANTIATE_TEST_SUITE_P(
    Lines, FontMapErrorTest,
    ::testing::Values(
        BadLine{"x fixed 10 12", "line 1: font ID must be a whole number from 0 to 32767"},
        BadLine{"1 fixed 10 12\n40000 fixed 10 12",
                "line 2: font ID must be a whole number from 0 to 32767"},
        BadLine{"7", "line 1: spacing missing (fixed or proportional)"},
        BadLine{"7 wide 10", "line 1: spacing must be fixed or proportional"},
        BadLine{"7 fixed 0 12",
                "line 1: pitch must be a number of characters per inch above 0 and up to 100"},
        BadLine{"7 fixed 10", "line 1: height must be a number of points above 0 and up to 999.75"},
        BadLine{"7 proportional -3",
                "line 1: height must be a number of points above 0 and up to 999.75"},
        BadLine{"7 proportional 12 9", "line 1: stroke weight must be from -7 to 7"}),
    [](const auto& info) { return CaseName(info.index, info.param.text); });

}  // namespace
}  // namespace talven::render
