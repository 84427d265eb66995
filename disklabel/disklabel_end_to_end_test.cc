#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "disklabel/label_test_support.h"
#include "testing/program_harness.h"

namespace talven::disklabel {
namespace {

using testing::E;
using testing::ExecutableRun;
using testing::kFonts5And0;
using testing::ListingFile;
using testing::ListingLine;
using testing::Name12;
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
  EXPECT_EQ(ended.err, "VELDRA1: input ended\n");

  auto missing = RunExecutable("VELDRA1", "\n1\n3\n\nABC\n2\n", dir);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.printed, E("(s3B") + E("(5X") + E("*p 215Y") + E("*p 266X") + "ABC\r\n" +
                                 E("(0@") + E("(s20H") + E("(s6V") + E("&l10D") + E("*p300Y"));
  EXPECT_NE(missing.out.find("WHICH OPTION DO YOU WISH ? 2\n\nError 53  at pgm-ctr:"),
            std::string::npos)
      << missing.out;
}

// One file or subdirectory of a disk, as a listing shows it.
struct DiskFile {
  std::string name;
  std::string extension;
  long size;
  bool directory;
};

/// printf into a string; the listings' lines are short.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

/// `size` in digits grouped in threes by commas, as later DOS versions write sizes.
std::string Grouped(long size) {
  std::string digits = std::to_string(size);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

// How one DOS writes a listing: the lines above the entries, an entry line, the closing lines.
struct ListingLayout {
  const char* kind;
  const char* header;
  std::string (*entry)(const DiskFile&);
  std::string (*closing)(int files, int directories, long bytes);
};

const ListingLayout kLayouts[] = {
    {"PC DOS 3.00", "\r\n Volume in drive B has no label\r\n Directory of  B:\\\r\n\r\n",
     [](const DiskFile& f) {
       std::string size = f.directory ? " <DIR>    " : Format("%10ld", f.size);
       return Format("%-8s %-3s%s %8s  12:00p", f.name.c_str(), f.extension.c_str(), size.c_str(),
                     "1-02-90");
     },
     [](int files, int directories, long) {
       return Format("%9d File(s)    123904 bytes free\r\n", files + directories);
     }},
    {"disk catalogue", "\r\n Volume in drive B is SHAREWARE\r\n Directory of  B:\\\r\n\r\n",
     [](const DiskFile& f) {
       std::string size = f.directory ? " <DIR>    " : Format("%10ld", f.size);
       return Format("%-8s %-3s%s  %8s  12:00p", f.name.c_str(), f.extension.c_str(), size.c_str(),
                     "01-02-90");
     },
     [](int files, int directories, long) {
       return Format("%9d File(s)     23552 bytes free\r\n", files + directories);
     }},
    {"MS-DOS 6.22",
     "\r\n Volume in drive B is LABELS\r\n Volume Serial Number is 0C09-23F0\r\n"
     " Directory of B:\\\r\n\r\n",
     [](const DiskFile& f) {
       std::string size =
           f.directory ? Format("%-13s", "<DIR>") : Format("%13s", Grouped(f.size).c_str());
       return Format("%-8s %-3s %s 01-02-90  12:00p", f.name.c_str(), f.extension.c_str(),
                     size.c_str());
     },
     [](int files, int, long bytes) {
       return Format("%9d file(s)%15s bytes\r\n", files, Grouped(bytes).c_str()) +
              Format("%31s bytes free\r\n", "1,213,952");
     }},
    {"FreeCOM",
     " Volume in drive B is LABELS\r\n Volume Serial Number is 1A2B-3C4D\r\n"
     " Directory of B:\\\r\n\r\n",
     [](const DiskFile& f) {
       std::string size =
           f.directory ? "        <DIR> " : Format("   %10s ", Grouped(f.size).c_str());
       return Format("%-8s %-3s %s 01-02-90 12:00p", f.name.c_str(), f.extension.c_str(),
                     size.c_str());
     },
     [](int files, int directories, long bytes) {
       return Format("%10d file(s)   %12s bytes\r\n", files, Grouped(bytes).c_str()) +
              Format("%10d dir(s) %15s bytes free\r\n", directories, "1,213,952");
     }},
    {"DOSBox", " Volume in drive B is LABELS\r\n Directory of B:\\.\r\n\r\n",
     [](const DiskFile& f) {
       std::string size =
           f.directory ? Format("%-16s", "<DIR>") : Format("%16s", Grouped(f.size).c_str());
       return Format("%-8s %-3s   %s 02-01-1990 12:00", f.name.c_str(), f.extension.c_str(),
                     size.c_str());
     },
     [](int files, int directories, long bytes) {
       return Format("%5d File(s) %17s Bytes.\r\n", files, Grouped(bytes).c_str()) +
              Format("%5d Dir(s)  %17s Bytes free.\r\n", directories, "262,111,744");
     }},
    {"4DOS",
     "\r\n Volume in drive B is LABELS    Serial number is 1A2B:3C4D\r\n"
     " Directory of  B:\\*.*\r\n\r\n",
     [](const DiskFile& f) {
       std::string size =
           f.directory ? Format("%-10s", "<DIR>") : Format("%10s", Grouped(f.size).c_str());
       return Format("%-8s %-3s %s  %8s  12:00", f.name.c_str(), f.extension.c_str(), size.c_str(),
                     "1-02-90");
     },
     [](int files, int directories, long bytes) {
       return Format("%11s bytes in %d files and %d dirs    %s bytes allocated\r\n",
                     Grouped(bytes).c_str(), files, directories, Grouped(bytes).c_str()) +
              Format("%11s bytes free\r\n", "1,213,952");
     }},
};

/// 45 entries, more than either build prints: files of every size from a few bytes to more than
/// a million (one, two and three parts between commas), some subdirectories, and the listing's
/// own line third.
std::vector<DiskFile> FortyFiveFiles() {
  const char* extensions[] = {"TXT", "COM", "", "EXE", "DOC"};
  std::vector<DiskFile> files;
  for (long i = 1; i <= 45; ++i) {
    bool directory = i % 9 == 0;
    files.push_back(
        {Format("N%02ld", i), directory ? "" : extensions[i % 5], i * i * i * 13, directory});
  }
  files[2] = {"KWF", "", 0, false};
  return files;
}

std::string ListingIn(const ListingLayout& layout, const std::vector<DiskFile>& files) {
  std::string text = layout.header;
  int file_count = 0, directory_count = 0;
  long bytes = 0;
  for (const DiskFile& f : files) {
    text += layout.entry(f) + "\r\n";
    f.directory ? ++directory_count : ++file_count;
    bytes += f.directory ? 0 : f.size;
  }
  return text + layout.closing(file_count, directory_count, bytes);
}

ExecutableRun RunWithListing(const char* program, const std::string& keys,
                             const std::string& listing) {
  ScopedTempDir dir;
  dir.WriteFile("FNUM", kFonts5And0);
  dir.WriteFile("KWF", listing);
  return RunExecutable(program, keys, dir);
}

struct Build {
  const char* program;
  size_t list_size;
};
constexpr Build kBuilds[] = {{"VELDRA5", 40}, {"VELDRA1", 30}};

// Keys for a one-line title ABC and then the bottom choice; after the label no repeat, then the
// end at the font display.
std::string LabelKeys(const std::string& bottom) { return "\n1\n3\n\nABC\n" + bottom + "\nq\n"; }

// A listing from any DOS gives the label and the screens that the same files give in the
// layout of the first DOS versions, in both builds: choice 2 with the names in the listing's
// order, as many as the build prints, and choice 3 with a move and the printed list of further
// files.
TEST(VeldraExecutables, ListingsOfEveryDosGiveTheSameLabels) {
  const std::vector<DiskFile> files = FortyFiveFiles();
  const std::string reference = ListingIn(kLayouts[0], files);
  ASSERT_EQ(reference.find(","), std::string::npos);
  const std::string choice2 = LabelKeys("2\n"), choice3 = LabelKeys("3\n2\n5\nf\nQ\n");
  for (const Build& build : kBuilds) {
    ExecutableRun in_order = RunWithListing(build.program, choice2, reference);
    ExecutableRun arranged = RunWithListing(build.program, choice3, reference);
    ASSERT_EQ(in_order.status, 0) << in_order.err;
    ASSERT_EQ(arranged.status, 0) << arranged.err;
    // What the reference gives: the first names of the listing, the KWF line left out.
    std::vector<std::string> names;
    for (const DiskFile& f : files) {
      if (f.name != "KWF") names.push_back(Name12(f.name, f.extension));
    }
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(in_order.printed.find(names[i]) != std::string::npos, i < build.list_size)
          << build.program << " " << names[i];
    }
    EXPECT_NE(arranged.out.find(" 5 . " + Name12("N02", "")), std::string::npos) << arranged.out;
    EXPECT_NE(arranged.printed.find(" 45 . " + names.back()), std::string::npos);

    for (const ListingLayout& layout : kLayouts) {
      std::string listing = ListingIn(layout, files);
      ExecutableRun run2 = RunWithListing(build.program, choice2, listing);
      EXPECT_EQ(run2.status, 0) << run2.err;
      EXPECT_EQ(run2.printed, in_order.printed) << build.program << " " << layout.kind;
      EXPECT_EQ(run2.out, in_order.out) << build.program << " " << layout.kind;
      ExecutableRun run3 = RunWithListing(build.program, choice3, listing);
      EXPECT_EQ(run3.status, 0) << run3.err;
      EXPECT_EQ(run3.printed, arranged.printed) << build.program << " " << layout.kind;
      EXPECT_EQ(run3.out, arranged.out) << build.program << " " << layout.kind;
    }
  }
}

}  // namespace
}  // namespace talven::disklabel
