#include <gtest/gtest.h>

#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::frames {
namespace {

using testing::Hex;
using testing::RunExecutable;
using testing::ScopedTempDir;

TEST(FramesExecutables, RunFromAPipeAndPrintToTheFile) {
  ScopedTempDir dir;
  auto fontpick = RunExecutable("FONTPICK", "12\n", dir);
  EXPECT_EQ(fontpick.status, 0);
  EXPECT_EQ(fontpick.printed, Hex("0F 0D 0A 1B 28 20 31 32 58 0D 0A"));
  EXPECT_EQ(fontpick.out,
            "ENTER THE NUMBER OF THE FONT YOU WANT TO PRINT NEXT.\nWHAT NUMBER ? 12\n");

  // The printer file is appended to: the frame follows the font selection.
  auto boxframe = RunExecutable("BOXFRAME", "", dir);
  EXPECT_EQ(boxframe.status, 0);
  EXPECT_EQ(boxframe.out, "");
  EXPECT_EQ(boxframe.printed.size(), 11u + 373u);

  auto veldra3 = RunExecutable("VELDRA3", "AB\r\n", dir);
  EXPECT_EQ(veldra3.status, 0);
  EXPECT_EQ(veldra3.printed.substr(11 + 373 + 360), Hex("1B 28 41 42 58 0D 0A 0C"));
  EXPECT_NE(veldra3.out.find("WHAT FONT NUMBER ? AB\n\f\f"), std::string::npos);
  EXPECT_NE(veldra3.out.find(std::string(31, ' ') + "VELDRA3\n"), std::string::npos);
}

TEST(FramesExecutables, InputThatEndsAtTheQuestion) {
  ScopedTempDir dir;
  auto run = RunExecutable("VELDRA3", "", dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "VELDRA3: input ended\n");
  EXPECT_EQ(run.printed, "");
}

TEST(FramesExecutables, HelpAndUsage) {
  ScopedTempDir dir;
  dir.WriteFile("args", "");
  auto help = RunExecutable("BOXFRAME --help", "", dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("TALVEN_PRINTER"), std::string::npos);
  EXPECT_EQ(help.out.find("TALVEN_DRIVE_B"), std::string::npos);  // it reads no files of B:
  auto usage = RunExecutable("BOXFRAME -x", "", dir);
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err,
            "BOXFRAME: invalid option -- 'x'\nTry 'BOXFRAME --help' for more information.\n");
  EXPECT_EQ(usage.printed, "");
}

}  // namespace
}  // namespace talven::frames
