#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "disklabel/label_test_support.h"
#include "testing/program_harness.h"

namespace talven::disklabel {
namespace {

using testing::E;
using testing::ListingFile;
using testing::ListingLine;
using testing::RunExecutable;
using testing::ScopedTempDir;

using Replacements = std::vector<std::pair<std::string, std::string>>;

/// `text` with every occurrence of each `from` replaced by its `to`, in order; a `from` that
/// does not occur is a failure, so that the list cannot hold a difference that is not there.
std::string Replaced(std::string text, const Replacements& replacements) {
  for (const auto& [from, to] : replacements) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "not found: " << from;
    for (; at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

std::string TypedLineKeys() {
  std::string keys;
  for (int i = 1; i <= 10; ++i) keys += "T" + std::to_string(i) + "\n";
  return keys;
}

// Two labels in one run: a two-line title with a long second line and the file list in an
// arranged order (with the printed list of further files), then a one-line title with typed
// lines. Everything the two builds do differently shows up in it.
std::string TwoLabels(bool repeat_question_after_typed_text) {
  std::string arranged = "2\n3\n3\n\nABC\nABCDEFGHIJKLM\n3\n2\nf\nQ\n";
  std::string typed = "1\n3\n\nABC\n4\n" + TypedLineKeys();
  return "5\n0\n" + arranged + "\n" + "\n" + typed +
         (repeat_question_after_typed_text ? "\n" : "") + "q\n";
}

TEST(VeldraExecutables, SameAnswersDifferOnlyByTheBuildProfile) {
  std::string listing =
      ListingFile({ListingLine("A", "TXT"), ListingLine("B", "TXT"), ListingLine("C", "TXT"),
                   ListingLine("D", "TXT"), ListingLine("KWF", "")});
  ScopedTempDir dir5, dir1;
  dir5.WriteFile("KWF", listing);
  dir1.WriteFile("KWF", listing);
  auto v5 = RunExecutable("VELDRA5", TwoLabels(true), dir5);
  auto v1 = RunExecutable("VELDRA1", TwoLabels(false), dir1);
  ASSERT_EQ(v5.status, 0) << v5.err;
  ASSERT_EQ(v1.status, 0) << v1.err;
  EXPECT_EQ(dir5.ReadFile("FNUM"), "\"5\"\r\n\"0\"\r\n");
  EXPECT_EQ(dir1.ReadFile("FNUM"), dir5.ReadFile("FNUM"));

  Replacements screen = {
      {"The first choice that must be made is the number of lines at the top.",
       "The first choice that must be made is the number of lines in the top box."},
      {"2. Print all files in alphabetical order (maximum of 40).",
       "2. Print all files in alphabetical order (maximum of 30)."},
      {"3. Print up to 40 files in the order you specify.",
       "3. Print up to 30 files in the order you specify."},
      {"it is to be moved. If there are more than 40 files on the disk you can",
       "it is to be moved. If there are more than 30 files on the disk you can"},
      {"get a printed list of files above 40. Enter a Q to quit.",
       "get a printed list of files above 30. Enter a Q to quit."},
      {"maximum of 60 letters and spaces can be included in each line.",
       "maximum of 48 letters and spaces can be included in each line."},
      {"WRITE FIRST LINE HERE.", "WRITE FIRST LINE HERE.          "},
      {"10th & FINAL LINE.    ", "10th & FINAL LINE.              "},
      {"T10\n\nIf you want to print another exactly like this one, enter a Y. Just\n"
       "use the enter key with no entry to start over.\n\nWHAT ENTRY ? \n",
       "T10\n"},
      {"VELDRA5", "VELDRA1"},
  };
  for (const char* prompt : {"2ND LINE.", "3rd line.", "4th line.", "5th line.", "6th line.",
                             "7th line.", "8th line.", "9th line."}) {
    std::string v5_prompt = prompt, v1_prompt = prompt;
    v5_prompt.resize(22, ' ');
    v1_prompt.resize(32, ' ');
    screen.push_back({v5_prompt, v1_prompt});
  }
  for (int n = 31; n <= 40; ++n) screen.push_back({" " + std::to_string(n) + " .", ""});
  EXPECT_EQ(v1.out, Replaced(v5.out, screen));

  Replacements printer = {
      {" 361", " 266"},
      {"-17", " 0"},
      {E("*p190Y"), E("*p300Y")},
      {E("*p780X"), ""},
      {E("&a200M") + E("*p1200X") + " \r\n" + E("*p63X"), "\r\n   "},
      {E("*p63X"), "   "},
  };
  EXPECT_EQ(v1.printed, Replaced(v5.printed, printer));
  // The list of further files is the same in both builds: numbers 31 to 112.
  EXPECT_NE(v5.printed.find(" 112 . \r\n"), std::string::npos) << v5.printed;
  EXPECT_NE(v5.printed.find(" 90 .  \r\n"), std::string::npos) << v5.printed;
  EXPECT_EQ(v5.printed.find(" 113 "), std::string::npos) << v5.printed;
}

TEST(VeldraExecutables, EndsOfARun) {
  ScopedTempDir dir;
  dir.WriteFile("FNUM", "\"5\"\r\n\"0\"\r\n");
  auto quit = RunExecutable("VELDRA5", "q\n", dir);
  EXPECT_EQ(quit.status, 0);
  EXPECT_EQ(quit.printed, "");
  EXPECT_NE(quit.out.find("WHAT ENTRY ? q\n\f\f" + std::string(31, ' ') + "VELDRA5\n"),
            std::string::npos)
      << quit.out;

  auto ended = RunExecutable("VELDRA1", "\n1\n", dir);
  EXPECT_EQ(ended.status, 2);
  EXPECT_EQ(ended.err, "input ended\n");

  auto missing = RunExecutable("VELDRA1", "\n1\n3\n\nABC\n2\n", dir);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.printed, E("(s3B") + E("(5X") + E("*p 215Y") + E("*p 266X") + "ABC\r\n" +
                                 E("(0@") + E("(s20H") + E("(s6V") + E("&l10D") + E("*p300Y"));
  EXPECT_NE(missing.out.find("WHICH OPTION DO YOU WISH ? 2\n\nError 53  at pgm-ctr:"),
            std::string::npos)
      << missing.out;
}

}  // namespace
}  // namespace talven::disklabel
