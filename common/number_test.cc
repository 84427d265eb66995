#include "common/number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace talven {
namespace {

TEST(NumberText, ExactStoredValue) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {7, " 7"},
      {-7, "-7"},
      {10, " 10"},
      {12.5f, " 12.5"},
      {0.5f, " .5"},
      {-2.5f, "-2.5"},
      {0.25f, " .25"},
      {0.1f, " .1000000014901161"},
      {-0.1f, "-.1000000014901161"},
      {0.3f, " .300000011920929"},
      {123.456f, " 123.4560012817383"},
      {0.0625f, " 6.25E-002"},
      {0.05f, " 5.000000074505806E-002"},
      {1e-5f, " 9.999999747378752E-006"},
      {16777216.0f, " 16777216"},
      {999999986991104.0f, " 999999986991104"},
      {1e16f, " 1.000000027256422E+016"},
      {3.4e38f, " 3.399999952144364E+038"},
      {16.67f, " 16.67000007629395"},
      {296.5f, " 296.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(ReadNumber, TextsAsTheEntriesTakeThem) {
  struct Case {
    const char* text;
    float value;
  } cases[] = {
      {"", 0},           {"   ", 0},     {"abc", 0},    {"-", 0},          {".", 0},
      {"5E", 0},         {"5E+", 0},     {"5X", 5},     {"5 6", 5},        {"12,5", 12},
      {"12abc", 12},     {"&HFFFF", -1}, {"&H10", 16},  {"&h7fff", 32767}, {"&O17", 15},
      {"&Q17", 15},      {"&17", 15},    {"&B101", 5},  {"&H", 0},         {"&H10000", 0},
      {"&", 0},          {"1E3", 1000},  {"1d3", 1000}, {"  -4.5", -4.5f}, {"+3", 3},
      {".5", 0.5f},      {"1 2", 1},     {"\t\n7", 7},  {"- 5", 0},        {"1e-3", 0.001f},
      {"16.67", 16.67f}, {"0.1", 0.1f},  {"1E307", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << c.text;
}

TEST(ReadNumber, EighteenDigitsAtMost) {
  EXPECT_EQ(ReadNumber("123456789012345678"), 123456789012345678.0f);
  EXPECT_EQ(ReadNumber("1234567890123456789"), 0);
  EXPECT_EQ(ReadNumber("0000000000000000001"), 0);  // leading zeros count
  EXPECT_EQ(ReadNumber("0.00000000000000001"), 1e-17f);
}

TEST(ReadNumber, ExponentRangeAfterTheDigitsBehindThePoint) {
  EXPECT_EQ(ReadNumber("1.5E-306"), 0);  // -307 after the point's digit
  EXPECT_EQ(ReadNumber("1E-306"), 0);    // far below single precision: underflows to 0
  EXPECT_EQ(ReadNumber("15E-307"), 0);
}

TEST(ReadNumber, TooLargeForSinglePrecisionIsOverflow) {
  for (const char* text : {"1E39", "-1E39", "1E306", "3.4028236E38"}) {
    try {
      ReadNumber(text);
      ADD_FAILURE() << text;
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), 6) << text;
    }
  }
  EXPECT_EQ(ReadNumber("3.4E38"), 3.4e38f);
  EXPECT_EQ(ReadNumber("3.4028235E38"), FLT_MAX);
}

TEST(WholeNumbers, RoundingAndWholePart) {
  EXPECT_EQ(RoundToInt(2.5f), 2);
  EXPECT_EQ(RoundToInt(3.5f), 4);
  EXPECT_EQ(RoundToInt(-2.5f), -2);
  EXPECT_EQ(RoundToInt(34.4f), 34);
  EXPECT_EQ(RoundToInt(1e30f), std::numeric_limits<int>::max());
  EXPECT_EQ(WholePart(2.5f), 2);
  EXPECT_EQ(WholePart(-2.5f), -3);
  EXPECT_EQ(WholePart(-1e30f), std::numeric_limits<int>::min());
}

}  // namespace
}  // namespace talven
