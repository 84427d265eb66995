#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmdsend/parameter_commands.h"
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

// The example list that comes with the suite: item k is command k of the command summary, and at
// the places of the parameter commands it holds those commands.
TEST(TarrinExecutable, TheShippedListHoldsTheCommandSummary) {
  std::ifstream in(TALVEN_SOURCE_DIR "/data/MERLOX", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> items = {""};  // item 0 is never filled
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "the last item has no line end";
    const std::string line = text.substr(start, end - start);
    ASSERT_TRUE(line.size() >= 2 && line.front() == '"' && line.back() == '"') << line;
    items.push_back(line.substr(1, line.size() - 2));
    start = end + 2;
  }
  ASSERT_EQ(items.size(), 139u);
  for (const ParameterCommand& command : ParameterCommands()) {
    if (command.sends != Sends::kComposed) continue;
    const std::string& item = items.at(static_cast<size_t>(command.number));
    EXPECT_TRUE(item.starts_with(command.prefix) && item.ends_with(command.final_letter))
        << command.number << ": " << item;
  }

  ScopedTempDir dir;
  dir.WriteFile("MERLOX", text);
  // Reset, bold, then command 60's question, which sends its entry: the text length.
  auto run = RunExecutable("TARRIN", "1\n39\n60\n30\n\n", dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.printed, "\x1b" + items[1] + "\x1b" + items[39] + "\x1b" + items[60]);
  EXPECT_EQ(items[1] + items[39] + items[60], "E(s3B&l60F");
}

}  // namespace
}  // namespace talven::cmdsend
