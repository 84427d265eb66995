#include "cp437.h"

#include <gtest/gtest.h>

namespace talven::preview {
namespace {

TEST(Cp437Test, FrameAndRulerCharacters) {
  EXPECT_EQ(Cp437ToUtf8(196), "\u2500");
  EXPECT_EQ(Cp437ToUtf8(220), "\u2584");
  EXPECT_EQ(Cp437ToUtf8(221), "\u258C");
  EXPECT_EQ(Cp437ToUtf8(222), "\u2590");
  EXPECT_EQ(Cp437ToUtf8(223), "\u2580");
}

TEST(Cp437Test, WholeTableShapes) {
  EXPECT_EQ(Cp437ToUtf8(0), "");
  EXPECT_EQ(Cp437ToUtf8(1), "\u263A");
  EXPECT_EQ(Cp437ToUtf8('A'), "A");
  EXPECT_EQ(Cp437ToUtf8(127), "\u2302");
  EXPECT_EQ(Cp437ToUtf8(128), "\u00C7");
  EXPECT_EQ(Cp437ToUtf8(225), "\u00DF");
  EXPECT_EQ(Cp437ToUtf8(255), "\u00A0");
  for (int c = 1; c < 256; ++c) EXPECT_NE(Cp437ToUnicode(static_cast<uint8_t>(c)), 0u) << c;
}

}  // namespace
}  // namespace talven::preview
