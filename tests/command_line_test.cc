// The command lines of the built programs and tools, as a user meets them: --help fits an
// 80-column terminal and says where to report a problem, --version shows the copyright and the
// licence, and a wrong argument is named with a pointer to --help.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/program_harness.h"

namespace talven {
namespace {

using testing::RunExecutable;
using testing::ScopedTempDir;

struct Program {
  std::string name;
  bool reads_drive_b;  // whether it names TALVEN_DRIVE_B
};

const Program kPrograms[] = {
    {"VELDRA5", true},          {"VELDRA1", true},         {"KOVIN2", false},
    {"TARRIN", false},          {"SETUP", true},           {"MIRELA", false},
    {"MIRELO", false},          {"VELDRA3", false},        {"BOXFRAME", false},
    {"FONTPICK", false},        {"talven-preview", false}, {"talven-dir", true},
    {"talven-printers", false},
};

std::string TryHelp(const std::string& name) {
  return "Try '" + name + " --help' for more information.\n";
}

TEST(CommandLine, HelpFitsAndSaysWhereToReport) {
  ScopedTempDir dir;
  for (const Program& program : kPrograms) {
    const auto help = RunExecutable(program.name + " --help", "", dir);
    EXPECT_EQ(help.status, 0) << program.name;
    EXPECT_EQ(help.err, "") << program.name;
    EXPECT_EQ(RunExecutable(program.name + " -h", "", dir).out, help.out) << program.name;
    std::istringstream lines(help.out);
    std::string line;
    while (std::getline(lines, line)) {
      EXPECT_LE(line.size(), 80u) << program.name << ": " << line;
    }
    EXPECT_TRUE(help.out.starts_with("Usage: " + program.name)) << help.out;
    EXPECT_NE(help.out.find("\nReport problems to <"), std::string::npos) << program.name;
    if (program.name != "talven-dir" && program.name != "talven-printers") {  // they draw none
      EXPECT_NE(help.out.find("font ID"), std::string::npos) << program.name;
      EXPECT_NE(help.out.find("TALVEN_FONTS"), std::string::npos) << program.name;
    }
    EXPECT_EQ(help.out.find("TALVEN_DRIVE_B") != std::string::npos, program.reads_drive_b)
        << program.name;
    EXPECT_EQ(help.printed, "") << program.name;
  }
}

TEST(CommandLine, VersionShowsTheCopyrightAndTheLicence) {
  ScopedTempDir dir;
  for (const Program& program : kPrograms) {
    const auto version = RunExecutable(program.name + " --version", "", dir);
    EXPECT_EQ(version.status, 0) << program.name;
    EXPECT_TRUE(version.out.starts_with(program.name + " (TALVEN VOLUME 1) ")) << version.out;
    EXPECT_NE(version.out.find("\nCopyright (c) 2026 The TALVEN Project\nLicense MIT"),
              std::string::npos)
        << version.out;
  }
}

TEST(CommandLine, AWrongArgumentIsNamedAndLeadsToHelp) {
  ScopedTempDir dir;
  struct Wrong {
    std::string arguments;
    std::string message;  // after the name; empty for every program but the tools
  };
  const std::vector<Wrong> wrongs = {
      {"--bogus", "unrecognized option '--bogus'"},
      {"-V", "invalid option -- 'V'"},
      {"--help=x", "unrecognized option '--help=x'"},
  };
  for (const Program& program : kPrograms) {
    for (const Wrong& wrong : wrongs) {
      const auto run = RunExecutable(program.name + " " + wrong.arguments, "", dir);
      EXPECT_EQ(run.status, 2) << program.name << " " << wrong.arguments;
      EXPECT_EQ(run.out, "") << program.name << " " << wrong.arguments;
      EXPECT_EQ(run.err, program.name + ": " + wrong.message + "\n" + TryHelp(program.name))
          << program.name << " " << wrong.arguments;
      EXPECT_EQ(run.printed, "") << program.name;
    }
  }
  // The programs take no operand; talven-dir one or two.
  for (const Program& program : kPrograms) {
    if (program.name.starts_with("talven-")) continue;
    const auto run = RunExecutable(program.name + " extra", "", dir);
    EXPECT_EQ(run.status, 2) << program.name;
    EXPECT_EQ(run.err, program.name + ": extra operand 'extra'\n" + TryHelp(program.name));
  }
  const struct {
    std::string arguments, err;
  } tool_lines[] = {
      {"talven-dir", "talven-dir: missing operand\n" + TryHelp("talven-dir")},
      {"talven-dir --", "talven-dir: missing operand\n" + TryHelp("talven-dir")},
      {"talven-dir a b c", "talven-dir: extra operand 'c'\n" + TryHelp("talven-dir")},
      {"talven-preview", "talven-preview: no input file\n" + TryHelp("talven-preview")},
  };
  for (const auto& line : tool_lines) {
    const auto run = RunExecutable(line.arguments, "", dir);
    EXPECT_EQ(run.status, 2) << line.arguments;
    EXPECT_EQ(run.err, line.err) << line.arguments;
  }
  // As in GNU programs, --version answers before an operand is looked at, and "--" lets a
  // folder whose name begins with "-" be listed.
  EXPECT_TRUE(RunExecutable("talven-dir --version extra", "", dir).out.starts_with("talven-dir ("));
  std::filesystem::create_directory(dir.path() / "-folder");
  dir.WriteFile("-folder/README.TXT", "x");
  const auto listed = RunExecutable("talven-dir -- -folder", "", dir);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("README   TXT"), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace talven
