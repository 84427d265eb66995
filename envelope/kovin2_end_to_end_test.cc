#include <gtest/gtest.h>

#include <string>

#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::envelope {
namespace {

using testing::Hex;
using testing::RunExecutable;
using testing::ScopedTempDir;

// One envelope with the return address A, B, C in font 5 and recipient lines D and E at the
// default settings.
const std::string kEnvelope =
    "\x1b&l0L\x1b&a0V\x1b(5X\x1b&l6D\x1b(s3BA\r\nB\r\nC\r\n\r\n" +
    Hex("1B 26 6C 33 44 1B 2A 70 36 35 30 59 1B 2A 70 31 32 30 30 58 44 0D 0A") +
    Hex("1B 2A 70 31 32 30 30 58 45 0D 0A") + "\x1b*p1200X\r\n\x1b*p1200X\r\n" +
    "\x1b*p1200X\r\n\x1b*p1200X\r\n\f";
const std::string kDefaultsAndDE = "\n\n\n\n\nD\nE\n\n\n\n\n";

TEST(Kovin2Executable, SavesTheReturnAddressThenUsesIt) {
  ScopedTempDir dir;
  auto save = RunExecutable("KOVIN2", "9\n1\n5\nA\nB\nC\n\n" + kDefaultsAndDE + "Y\n\n", dir);
  EXPECT_EQ(save.status, 0);
  EXPECT_EQ(save.err, "");
  EXPECT_EQ(dir.ReadFile("RETADD"),
            Hex("22 35 22 0D 0A 22 41 22 0D 0A 22 42 22 0D 0A 22 43 22 0D 0A 22 22 0D 0A"));
  EXPECT_EQ(save.printed, kEnvelope + kEnvelope + "\x1b(9X");
  // The transcript keeps what the screen rows cannot show: the blanks that end a prompt or a
  // text, and the clearing of the screen as a form feed.
  for (const char* shown : {
           "\f\n\nTHIS PROGRAM IS SET UP FOR AND WILL ONLY FUNCTION WITH SOFT FONTS.\n",
           "WHEN YOU ARE FINISHED WITH THIS PROGRAM ? 9\n",
           "5. Quit.\n\nWHICH NUMBER ? 1\n\f\n\n\nThe first thing",
           "LINE 3 ? C\nLINE 4 ? \n\f\n\nDefaults for the address are:\n",
           "To make no changes just hit the \nenter key.",
           "WHAT ENTRY ? \n\f\n\nWHAT IS THE 1st LINE OF THE ADDRESS ? D\n# 2 ? E\n# 3 ? \n",
           "# 6 ? \nUSE THE ENTER KEY TO EXIT.\n"
           "If you want to run another with the same address, enter a Y ? Y\n"
           "USE THE ENTER KEY TO EXIT.\n"
           "If you want to run another with the same address, enter a Y ? \n"
           "\f\f                                 KOVIN2\n",
       }) {
    EXPECT_NE(save.out.find(shown), std::string::npos) << shown;
  }

  // The printer file is appended to: the second envelope follows the first.
  auto use = RunExecutable("KOVIN2", "\n3\n" + kDefaultsAndDE + "\n", dir);
  EXPECT_EQ(use.status, 0);
  EXPECT_EQ(use.printed, kEnvelope + kEnvelope + "\x1b(9X" + kEnvelope + "\x1b(X");
}

TEST(Kovin2Executable, OptionThreeWithoutRetadd) {
  ScopedTempDir dir;
  auto run = RunExecutable("KOVIN2", "9\n3\n", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.printed, "");
  EXPECT_TRUE(
      run.out.ends_with("WHICH NUMBER ? 3\n"
                        "The file RETADD has not been found in the current directory. Use option\n"
                        "1 to create it. The program has terminated.\n"))
      << run.out;
}

TEST(Kovin2Executable, InputThatEndsInTheDialogue) {
  ScopedTempDir dir;
  auto run = RunExecutable("KOVIN2", "9\n4\n\n\n", dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "KOVIN2: input ended\n");
  EXPECT_EQ(run.printed, "");
  EXPECT_EQ(dir.ReadFile("RETADD"), "<missing>");
}

}  // namespace
}  // namespace talven::envelope
