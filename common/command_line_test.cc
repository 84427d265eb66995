#include "common/command_line.h"

#include <gtest/gtest.h>

namespace talven {
namespace {

using Action = CommandLine::Action;

struct LineCase {
  std::vector<std::string_view> args;
  size_t least, most;
  Action action;
  std::vector<std::string> operands;
  std::string error;
};

TEST(CommandLineTest, ReadsAsGnuProgramsDo) {
  const LineCase cases[] = {
      {{}, 0, 0, Action::kRun, {}, ""},
      {{"-h"}, 0, 0, Action::kHelp, {}, ""},
      {{"--help", "extra"}, 0, 0, Action::kHelp, {}, ""},
      {{"--version", "extra"}, 1, 2, Action::kVersion, {}, ""},
      // The first argument that decides, decides: a bad option before --help is the error.
      {{"--bogus", "--help"}, 0, 0, Action::kUsageError, {}, "unrecognized option '--bogus'"},
      {{"-V"}, 0, 0, Action::kUsageError, {}, "invalid option -- 'V'"},
      {{"-hV"}, 0, 0, Action::kUsageError, {}, "invalid option -- 'h'"},
      {{"--help=1"}, 0, 0, Action::kUsageError, {}, "unrecognized option '--help=1'"},
      {{"extra"}, 0, 0, Action::kUsageError, {}, "extra operand 'extra'"},
      {{"a", "b", "c"}, 1, 2, Action::kUsageError, {}, "extra operand 'c'"},
      {{}, 1, 2, Action::kUsageError, {}, "missing operand"},
      {{"--"}, 1, 2, Action::kUsageError, {}, "missing operand"},
      {{""}, 1, 2, Action::kUsageError, {}, "an operand is empty"},
      // "-" is an operand, and after "--" so is every argument.
      {{"-"}, 1, 2, Action::kRun, {"-"}, ""},
      {{"--", "--help", "-x"}, 1, 2, Action::kRun, {"--help", "-x"}, ""},
      {{"dir", "out"}, 1, 2, Action::kRun, {"dir", "out"}, ""},
  };
  for (const LineCase& c : cases) {
    const CommandLine line = ReadCommandLine(c.args, c.least, c.most);
    std::string shown;
    for (std::string_view arg : c.args) shown += " [" + std::string(arg) + "]";
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.operands, c.operands) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
  }
}

}  // namespace
}  // namespace talven
