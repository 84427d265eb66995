#include <gtest/gtest.h>

#include <string>

#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::setup {
namespace {

using testing::Hex;
using testing::RunExecutable;
using testing::ScopedTempDir;

constexpr const char* kAsk =
    "Here, you must enter the name of the file to be used for the setup.\n"
    "\n"
    "WHAT FILENAME ? ";

TEST(SetupExecutable, SendsTheFileAndShowsTheNotice) {
  ScopedTempDir dir;
  dir.WriteFile("myset.sup", "&l6D\r\n(s10H\r\n");
  auto run = RunExecutable("SETUP", "myset\n", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.printed, Hex("1B 26 6C 36 44 1B 28 73 31 30 48"));
  std::string dialogue = std::string(kAsk) + "myset\n\f" + std::string(32, ' ') + "SETUP\n";
  EXPECT_EQ(run.out.substr(0, dialogue.size()), dialogue);
}

TEST(SetupExecutable, MissingFileStopsWithTheErrorReport) {
  ScopedTempDir dir;
  auto run = RunExecutable("SETUP", "nope\n", dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.printed, "");
  std::string shown = std::string(kAsk) + "nope\n\nError 53  at pgm-ctr: ";
  EXPECT_EQ(run.out.substr(0, shown.size()), shown);
  EXPECT_EQ(run.out.find("SETUP\n"), std::string::npos);
}

}  // namespace
}  // namespace talven::setup
