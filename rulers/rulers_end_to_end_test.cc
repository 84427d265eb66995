#include <gtest/gtest.h>

#include <string>

#include "rulers/programs.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::rulers {
namespace {

using testing::Hex;
using testing::ProgramHarness;
using testing::RunExecutable;
using testing::ScopedTempDir;

std::string PrintedByTheBody(ProgramBody body, std::string_view typed) {
  ProgramHarness h(typed);
  EXPECT_EQ(h.Run(body), 0);
  return h.printed();
}

TEST(RulersExecutables, MirelaRunsFromAPipe) {
  ScopedTempDir dir;
  auto run = RunExecutable("MIRELA", "12\n5\n", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.printed, PrintedByTheBody(RunMirela, "12\r5\r"));
  EXPECT_TRUE(run.printed.ends_with(Hex("0C 1B 28 35 58 0D 0A")));
  EXPECT_TRUE(run.out.starts_with(
      "\f\n\nUsers of Laser and DeskJet printers sometimes need to know the distance\n"));
  EXPECT_NE(
      run.out.find("WHAT IS THE NUMBER OF YOUR FAVORITE 12 TO 18 pt. SOFT FONT ? 12\n\n"
                   "If you know the number of a soft font you want loaded after this program\n"
                   "is finished, enter it below. If no entry is made, the printer will be \n"),
      std::string::npos);
  EXPECT_NE(run.out.find("WHAT FONT ? 5\n\f" + std::string(31, ' ') + "MIRELA\n"),
            std::string::npos);
}

TEST(RulersExecutables, MirelaWithEmptyAnswersAndAnEndedInput) {
  ScopedTempDir dir;
  auto run = RunExecutable("MIRELA", "\r\n\r\n", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.printed, PrintedByTheBody(RunMirela, "\r\r"));
  EXPECT_TRUE(run.printed.ends_with(Hex("0C 1B 28 58 0D 0A")));

  ScopedTempDir ended;
  auto stopped = RunExecutable("MIRELA", "12\n", ended);
  EXPECT_EQ(stopped.status, 2);
  EXPECT_EQ(stopped.err, "MIRELA: input ended\n");
  EXPECT_EQ(stopped.printed, "");
}

TEST(RulersExecutables, MireloRunsWithoutAnswers) {
  ScopedTempDir dir;
  auto run = RunExecutable("MIRELO", "", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.printed, PrintedByTheBody(RunMirelo, ""));
  EXPECT_TRUE(run.printed.starts_with(Hex("1B 26 6C 30 45 0D 0A")));
  EXPECT_TRUE(run.printed.ends_with(Hex("0C 1B 26 6C 33 45 0D 0A")));
  EXPECT_TRUE(run.out.starts_with("\f" + std::string(31, ' ') + "MIRELO\n"));
}

}  // namespace
}  // namespace talven::rulers
