#include "tools/preview/preview_options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace talven::preview {
namespace {

using namespace talven::render;  // the renderer whose pictures these tests check

std::string Joined(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
  return line;
}

// A gtest name of `text`: its letters and digits, anything else as "_", after the case's number
// (two cases may differ only in what is left out).
std::string CaseName(size_t index, const std::string& text) {
  std::string name = "case" + std::to_string(index) + "_";
  for (const char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

struct GoodLine {
  std::vector<std::string> args;
  std::string output;
  int dpi;
  bool a4;
  bool grid;
  std::string fonts;
  int max_pages = 100;
  bool show = false;
  int jobs = 0;
};

// What gtest shows of a case: the command line, not the case's raw bytes.
void PrintTo(const GoodLine& c, std::ostream* os) { *os << Joined(c.args); }

class PreviewOptionsTest : public ::testing::TestWithParam<GoodLine> {};

TEST_P(PreviewOptionsTest, Parses) {
  const GoodLine& c = GetParam();
  std::string error;
  const auto options = ParsePreviewOptions(c.args, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->output, c.output);
  EXPECT_EQ(options->dpi, c.dpi);
  EXPECT_EQ(options->paper.width, c.a4 ? kA4.width : kLetter.width);
  EXPECT_EQ(options->grid, c.grid);
  EXPECT_EQ(options->fonts, c.fonts);
  EXPECT_EQ(options->max_pages, c.max_pages);
  EXPECT_EQ(options->show, c.show);
  EXPECT_EQ(options->jobs, c.jobs);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, PreviewOptionsTest,
    ::testing::Values(
        GoodLine{{"LPT1.PRN"}, "LPT1.pdf", 300, false, false, ""},
        GoodLine{{"dir.x/label"}, "dir.x/label.pdf", 300, false, false, ""},
        GoodLine{{"label.prn", "-o", "label.png", "--grid"}, "label.png", 300, false, true, ""},
        GoodLine{
            {"--paper", "a4", "in", "--dpi=150", "-o", "OUT.PNG"}, "OUT.PNG", 150, true, false, ""},
        GoodLine{{"in", "--fonts", "fonts.map"}, "in.pdf", 300, false, false, "fonts.map"},
        GoodLine{{"in", "--max-pages", "3"}, "in.pdf", 300, false, false, "", 3},
        GoodLine{{"in", "--max-pages=100000"}, "in.pdf", 300, false, false, "", 100000},
        GoodLine{
            {"in", "--show", "--grid", "--paper", "a4"}, "in.pdf", 300, true, true, "", 100, true},
        GoodLine{{"in", "-j", "1"}, "in.pdf", 300, false, false, "", 100, false, 1},
        GoodLine{{"in", "-j4", "-oout.png"}, "out.png", 300, false, false, "", 100, false, 4},
        GoodLine{{"-", "-o", "out.png"}, "out.png", 300, false, false, "", 100},
        GoodLine{{"in", "--jobs=256"}, "in.pdf", 300, false, false, "", 100, false, 256}),
    [](const auto& info) { return CaseName(info.index, Joined(info.param.args)); });

struct BadLine {
  std::vector<std::string> args;
  std::string error;
};

void PrintTo(const BadLine& c, std::ostream* os) { *os << Joined(c.args); }

class PreviewOptionsErrorTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(PreviewOptionsErrorTest, Refuses) {
  std::string error;
  EXPECT_FALSE(ParsePreviewOptions(GetParam().args, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, PreviewOptionsErrorTest,
    ::testing::Values(
        BadLine{{}, "no input file"}, BadLine{{"a", "b"}, "more than one input file: b"},
        BadLine{{"in", "-o", "x.jpg"}, "the output must end in .png or .pdf: x.jpg"},
        BadLine{{"in", "--paper", "legal"}, "unknown paper \"legal\" (letter or a4)"},
        BadLine{{"in", "--dpi", "1200"}, "--dpi needs a whole number from 25 to 600, not \"1200\""},
        BadLine{{"in", "--dpi", "9x"}, "--dpi needs a whole number from 25 to 600, not \"9x\""},
        BadLine{{"in", "-o"}, "option -o needs a value"},
        BadLine{{"in", "--max-pages", "0"},
                "--max-pages needs a whole number from 1 to 100000, not \"0\""},
        BadLine{{"in", "--max-pages", "many"},
                "--max-pages needs a whole number from 1 to 100000, not \"many\""},
        BadLine{{"in", "-j", "0"}, "-j needs a whole number from 1 to 256, not \"0\""},
        BadLine{{"in", "-j0"}, "-j needs a whole number from 1 to 256, not \"0\""},
        BadLine{{"-"}, "standard input (-) gives the output no name: give one with -o OUTPUT"},
        BadLine{{"in", "--jobs", "all"}, "--jobs needs a whole number from 1 to 256, not \"all\""},
        BadLine{{"in", "--frobnicate"}, "unrecognized option '--frobnicate'"},
        BadLine{{"in", "--show", "-o", "x.png"},
                "--show draws at the window's size and writes no file: leave out -o"},
        BadLine{{"in", "--dpi", "100", "--show"},
                "--show draws at the window's size and writes no file: leave out --dpi"},
        BadLine{{"in", "--show=yes"}, "unrecognized option '--show=yes'"}),
    [](const auto& info) { return CaseName(info.index, Joined(info.param.args)); });

TEST(PreviewOptionsTest, HelpNeedsNoInput) {
  std::string error;
  const auto options = ParsePreviewOptions({"--help"}, error);
  ASSERT_TRUE(options);
  EXPECT_TRUE(options->help);
}

}  // namespace
}  // namespace talven::preview
