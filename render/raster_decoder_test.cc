#include "render/raster_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace talven::render {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::string_literals;

struct DecodeCase {
  const char* name;
  int method;
  Bytes seed;
  std::string data;
  Bytes expected;
  size_t limit = 64;
};

// What gtest shows of a case (its name), instead of the case's raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, RowIsDecoded) {
  const DecodeCase& c = GetParam();
  Bytes row = c.seed;
  ASSERT_TRUE(DecodeRasterRow(c.method, c.data, c.limit, row));
  EXPECT_EQ(row, c.expected);
}

// Rows worked out by hand from the command bytes.
INSTANTIATE_TEST_SUITE_P(
    Methods, DecodeTest,
    ::testing::Values(
        DecodeCase{"unencoded_replaces_the_seed", 0, {9, 9, 9}, "\x12\x34"s, {0x12, 0x34}},
        // 1: pairs of (count - 1, byte); a lone last byte is no pair.
        DecodeCase{"run_length", 1, {}, "\x02\xaa\x00\x55\x07"s, {0xaa, 0xaa, 0xaa, 0x55}},
        // 2: 0..127 copy n+1 bytes, -1..-127 repeat the next byte 1-n times, -128 nothing.
        DecodeCase{"packbits",
                   2,
                   {},
                   "\x02\x01\x02\x03\xfe\xaa\x80\x00\x07"s,
                   {0x01, 0x02, 0x03, 0xaa, 0xaa, 0xaa, 0x07}},
        // 3: count-1 in the top three bits, offset from the last byte replaced in the low five.
        DecodeCase{"delta_row_replaces_in_the_seed",
                   3,
                   {0x11, 0x22, 0x33, 0x44},
                   "\x21\xaa\xbb\x00\xcc"s,
                   {0x11, 0xaa, 0xbb, 0xcc}},
        DecodeCase{"delta_row_without_data_repeats_the_seed", 3, {1, 2, 3}, "", {1, 2, 3}},
        DecodeCase{"delta_row_offset_goes_on_in_more_bytes",
                   3,
                   {},
                   "\x1f\x02\x77"s,  // offset 31 + 2
                   [] {
                     Bytes b(34, 0);
                     b[33] = 0x77;
                     return b;
                   }()},
        DecodeCase{"delta_row_offset_255_goes_on_again",
                   3,
                   {},
                   "\x1f\xff\x01\x66"s,  // offset 31 + 255 + 1 = 287
                   [] {
                     Bytes b(288, 0);
                     b[287] = 0x66;
                     return b;
                   }(),
                   400},
        // 9: literal bytes (offset in four bits, count-1 in three) or a run (offset in two,
        // count-2 in five).
        DecodeCase{"replacement_literal",
                   9,
                   {0x11, 0x22, 0x33, 0x44},
                   "\x09\xaa\xbb"s,  // offset 1, two bytes
                   {0x11, 0xaa, 0xbb, 0x44}},
        DecodeCase{"replacement_run",
                   9,
                   {0, 0, 0, 0, 0},
                   "\xa1\xee"s,  // offset 1, three times
                   {0, 0xee, 0xee, 0xee, 0}},
        DecodeCase{"replacement_count_goes_on",
                   9,
                   {},
                   "\x07\x01\x01\x02\x03\x04\x05\x06\x07\x08\x09"s,  // 7 + 1 + 1 = 9 bytes
                   {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        DecodeCase{"replacement_offset_goes_on",
                   9,
                   {},
                   "\x78\x01\x42"s,  // offset 15 + 1, one byte
                   [] {
                     Bytes b(17, 0);
                     b[16] = 0x42;
                     return b;
                   }()},
        // Whatever the data says, the row stops at its limit.
        DecodeCase{"run_stops_at_the_limit", 1, {}, "\xff\xaa"s, {0xaa, 0xaa, 0xaa, 0xaa}, 4},
        DecodeCase{
            "delta_offset_past_the_limit", 3, {1, 2}, "\x1f\xff\xff\xff\x05\x09"s, {1, 2}, 8},
        DecodeCase{"cut_off_data_is_safe", 2, {}, "\x05\x01"s, {0x01}},
        DecodeCase{"cut_off_run_is_safe", 9, {7}, "\x9f"s, {7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeTest, UnknownMethodLeavesTheRow) {
  Bytes row = {1, 2, 3};
  for (const int method : {4, 5, 6, 10, -1}) {
    EXPECT_FALSE(IsKnownCompression(method));
    EXPECT_FALSE(DecodeRasterRow(method, "\x01\x02", 64, row));
    EXPECT_EQ(row, (Bytes{1, 2, 3}));
  }
}

}  // namespace
}  // namespace talven::render
