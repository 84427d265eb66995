#include <gtest/gtest.h>

#include <string>

#include "cmdsend/tarrin_test_support.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::cmdsend {
namespace {

using testing::Hex;
using testing::RunExecutable;
using testing::ScopedTempDir;

// A cleared screen (a form feed in the transcript), the help text and the command question.
std::string Cycle(const std::string& typed) { return "\f" + HelpScreen() + " " + typed + "\n"; }

TEST(TarrinExecutable, ParameterCommandListEntryOutsideNumberAndQuit) {
  ScopedTempDir dir;
  dir.WriteFile("merlox", "&l6D,(s10H\r\n");
  auto run = RunExecutable("TARRIN", "34\n10\n2\n151\n\n", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.printed, Hex("1B 28 73 31 30 48 1B 28 73 31 30 48"));
  std::string dialogue = Cycle("34") + "HOW MANY CHARACTERS PER INCH ? 10\n" + Cycle("2") +
                         Cycle("151") + "COMMAND NUMBERS RUN FROM 0 TO 150.\n" + Cycle("") +
                         "NO VALID ENTRY. PROGRAM TERMINATED.\n\f" + std::string(32, ' ') +
                         "TARRIN\n";
  EXPECT_EQ(run.out.substr(0, dialogue.size()), dialogue);
}

TEST(TarrinExecutable, MissingListStopsWithTheErrorReport) {
  ScopedTempDir dir;
  auto run = RunExecutable("TARRIN", "64\n-5\n1\n\n", dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.printed, Hex("1B 26 61 2D 35 4C"));
  std::string tail = Cycle("1") + "\nError 53  at pgm-ctr: ";
  size_t last_cycle = run.out.rfind(Cycle("1"));
  ASSERT_NE(last_cycle, std::string::npos);
  EXPECT_EQ(run.out.substr(last_cycle, tail.size()), tail);
  EXPECT_EQ(run.out.find("TARRIN\n"), std::string::npos);
}

}  // namespace
}  // namespace talven::cmdsend
