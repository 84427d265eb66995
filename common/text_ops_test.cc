#include "common/text_ops.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace talven {
namespace {

using testing::ErrorOf;

TEST(TextOps, CountsAndPositions) {
  EXPECT_EQ(Left("ABCDE", 2), "AB");
  EXPECT_EQ(Left("ABCDE", 9), "ABCDE");
  EXPECT_EQ(Left("ABCDE", 0), "");
  EXPECT_EQ(Right("ABCDE", 2), "DE");
  EXPECT_EQ(Right("ABCDE", 9), "ABCDE");
  EXPECT_EQ(Mid("ABCDE", 2, 3), "BCD");
  EXPECT_EQ(Mid("ABCDE", 4, 9), "DE");
  EXPECT_EQ(Mid("ABCDE", 6, 1), "");
  EXPECT_EQ(Mid("ABCDE", 3), "CDE");
  EXPECT_EQ(Left("ABCDE", 2.5f), "AB");  // counts are rounded, a half to even
  EXPECT_EQ(Chr(65), "A");
  EXPECT_EQ(Chr(255), "\xFF");
}

TEST(TextOps, OutOfRangeArgumentsAreError5) {
  EXPECT_EQ(ErrorOf([] { Left("AB", -1); }), 5);
  EXPECT_EQ(ErrorOf([] { Right("AB", -1); }), 5);
  EXPECT_EQ(ErrorOf([] { Mid("AB", 0, 1); }), 5);
  EXPECT_EQ(ErrorOf([] { Mid("AB", 1, -1); }), 5);
  EXPECT_EQ(ErrorOf([] { Mid("AB", 0); }), 5);
  EXPECT_EQ(ErrorOf([] { Chr(256); }), 5);
  EXPECT_EQ(ErrorOf([] { Chr(-1); }), 5);
  EXPECT_EQ(ErrorOf([] { Left("AB", -0.4f); }), 0);  // rounds to 0
}

}  // namespace
}  // namespace talven
