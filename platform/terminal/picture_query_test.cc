#include "platform/terminal/picture_query.h"

#include <gtest/gtest.h>

#include <string>

namespace talven::terminal {
namespace {

struct Replies {
  const char* terminal;
  std::string bytes;
  bool answered;
  bool sixel;
  bool kitty;
  int cell_width;
  int cell_height;
  std::string left;  ///< what stays: keys typed around the answers
};

class PictureRepliesTest : public ::testing::TestWithParam<Replies> {};

TEST_P(PictureRepliesTest, TakesTheAnswersAndLeavesTheKeys) {
  const Replies& c = GetParam();
  std::string bytes = c.bytes;
  PictureSupport support;
  EXPECT_EQ(TakePictureReplies(bytes, support), c.answered);
  EXPECT_EQ(support.sixel, c.sixel);
  EXPECT_EQ(support.kitty, c.kitty);
  EXPECT_EQ(support.cell_width, c.cell_width);
  EXPECT_EQ(support.cell_height, c.cell_height);
  EXPECT_EQ(bytes, c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PictureRepliesTest,
    ::testing::Values(
        Replies{"xterm -ti vt340", "\x1b[6;13;6t\x1b[?63;1;2;4;6;9;15;16;22;28c", true, true, false,
                6, 13, ""},
        Replies{"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;c", true, false, true, 10, 20,
                ""},
        Replies{"no kitty graphics", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;22c", true, false,
                false, 0, 0, ""},
        Replies{"tmux", "\x1b[?1;2c", true, false, false, 0, 0, ""},
        // The 4 of a terminal's class (the first number) is no attribute.
        Replies{"class 4", "\x1b[?4;2c", true, false, false, 0, 0, ""},
        Replies{"keys around", "ab\x1b[6;16;8tc\x1b[?62;4cq", true, true, false, 8, 16, "abcq"},
        Replies{"not all come yet", "\x1b[6;16;8t\x1b[?62;4", false, false, false, 8, 16,
                "\x1b[?62;4"},
        Replies{"an arrow key is no answer", "\x1b[A", false, false, false, 0, 0, "\x1b[A"}),
    [](const auto& info) {
      std::string name;
      for (char c : std::string(info.param.terminal)) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      }
      return name;
    });

TEST(PictureRepliesTest, AnAnswerSplitOverReadsIsTakenOnceWhole) {
  PictureSupport support;
  std::string bytes = "\x1b_Gi=31;O";
  EXPECT_FALSE(TakePictureReplies(bytes, support));
  bytes += "K\x1b\\\x1b[?62;4";
  EXPECT_FALSE(TakePictureReplies(bytes, support));
  EXPECT_TRUE(support.kitty);
  bytes += "c";
  EXPECT_TRUE(TakePictureReplies(bytes, support));
  EXPECT_TRUE(support.sixel);
  EXPECT_EQ(bytes, "");
}

}  // namespace
}  // namespace talven::terminal
