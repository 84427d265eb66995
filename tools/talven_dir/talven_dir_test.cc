#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "disklabel/directory_listing.h"
#include "platform/files/posix_disk.h"
#include "testing/program_harness.h"
#include "tools/talven_dir/dos_names.h"
#include "tools/talven_dir/listing_format.h"

namespace talven::tools {
namespace {

using talven::testing::RunExecutable;
using talven::testing::ScopedTempDir;

std::vector<std::string> Shown(const std::vector<std::string>& names) {
  std::vector<std::string> shown;
  for (const DosName& name : ShortNames(names)) {
    shown.push_back(name.extension.empty() ? name.base : name.base + "." + name.extension);
  }
  return shown;
}

TEST(DosNames, FittingNamesKeepTheirLettersOthersAreShortened) {
  EXPECT_EQ(
      Shown({"readme.txt", "COMMAND.COM", "Makefile", "longfilename.txt", "longfilename2.txt",
             "my file.c", "a,b.txt", "archive.tar.gz", "data.json",
             "\xc3\xbc"
             "ber.txt",
             ".profile", "x\"y", "trailing."}),
      (std::vector<std::string>{"README.TXT", "COMMAND.COM", "MAKEFILE", "LONGFI~1.TXT",
                                "LONGFI~2.TXT", "MYFILE~1.C", "A_B~1.TXT", "ARCHIV~1.GZ",
                                "DATA~1.JSO", "__BER~1.TXT", "PROFIL~1", "X_Y~1", "TRAILING"}));
}

TEST(DosNames, NoTwoEntriesShareAName) {
  // A real 8.3 name keeps it even after a long name that would shorten to it; the second of two
  // names that differ in case only is shortened.
  EXPECT_EQ(Shown({"longfilename.txt", "LONGFI~1.TXT", "a.txt", "A.TXT"}),
            (std::vector<std::string>{"LONGFI~2.TXT", "LONGFI~1.TXT", "A.TXT", "A~1.TXT"}));
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) many.push_back("samename" + std::to_string(i) + ".txt");
  std::vector<std::string> shown = Shown(many);
  EXPECT_EQ(shown[0], "SAMENA~1.TXT");
  EXPECT_EQ(shown[8], "SAMENA~9.TXT");
  EXPECT_EQ(shown[9], "SAMEN~10.TXT");
  EXPECT_EQ(Shown(many), shown);  // the same directory gives the same names
}

// The numbering as it is defined: each name that must be shortened takes the lowest number
// whose name is free, trying from 1.
std::vector<std::string> NumberedOneByOne(const std::vector<std::string>& stems) {
  std::set<std::string> taken;
  std::vector<std::string> names;
  for (const std::string& stem : stems) {
    for (int n = 1;; ++n) {
      std::string tail = "~" + std::to_string(n);
      std::string name = stem.substr(0, 8 - tail.size()) + tail + ".JPG";
      if (taken.insert(name).second) {
        names.push_back(name);
        break;
      }
    }
  }
  return names;
}

TEST(DosNames, NamesSharingAPrefixGetTheLowestFreeNumber) {
  // Stems alike in 6 letters share the numbers 1 to 9, alike in 5 letters 10 to 99: camera
  // names, and names that part after the fifth or sixth letter, mixed.
  std::vector<std::string> names;
  std::vector<std::string> stems;
  for (int i = 0; i < 400; ++i) {
    static const char* const kStems[] = {"IMG_2023_", "IMG_2024_", "IMG_30___", "IMGXYZ___"};
    std::string stem = std::string(kStems[i % 4]) + std::to_string(i);
    names.push_back(stem + ".jpg");
    stems.push_back(stem);
  }
  EXPECT_EQ(Shown(names), NumberedOneByOne(stems));
}

std::tm Time(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

TEST(ListingFormat, EntryLinesKeepTheirColumns) {
  struct Case {
    ListedEntry entry;
    const char* line;
  } cases[] = {
      {{{"COMMAND", "COM"}, false, 25307, Time(1987, 3, 17, 12, 0)},
       "COMMAND  COM     25307  3-17-87  12:00p"},
      {{{"A", ""}, false, 0, Time(2026, 12, 22, 0, 5)}, "A                    0 12-22-26  12:05a"},
      {{{"SUBDIR", ""}, true, 4096, Time(1990, 1, 2, 9, 30)},
       "SUBDIR       <DIR>      1-02-90   9:30a"},
      {{{"BIG", "ISO"}, false, 12'000'000'000ULL, Time(2001, 10, 5, 23, 59)},
       "BIG      ISO 11718750K 10-05-01  11:59p"},
  };
  for (const Case& c : cases) {
    std::string line = EntryLine(c.entry);
    EXPECT_EQ(line, c.line);
    EXPECT_TRUE(disklabel::IsFileEntry(line)) << line;
  }
}

TEST(ListingFormat, HeaderEntriesAndClosingLineWithCrLf) {
  std::vector<ListedEntry> entries = {
      {{"A", "TXT"}, false, 12, Time(1990, 1, 2, 10, 0)},
  };
  EXPECT_EQ(ListingText(entries, 123904),
            "\r\n"
            " Volume in drive B has no label\r\n"
            " Directory of  B:\\\r\n"
            "\r\n"
            "A        TXT        12  1-02-90  10:00a\r\n"
            "        1 File(s)     123904 bytes free\r\n");
}

std::vector<std::string> NamesRead(const ScopedTempDir& drive_b, bool listing_order) {
  files::PosixDisk disk(drive_b.path().string());
  TextFile file(disk);
  disklabel::DirectoryTables tables;
  if (listing_order) {
    disklabel::ReadListingInOrder(file, tables);
  } else {
    disklabel::ReadFileEntries(file, tables);
  }
  std::vector<std::string> names;
  for (int p = 1; p <= disklabel::DirectoryTables::kSize && !tables.name(p).empty(); ++p) {
    names.push_back(tables.name(p));
  }
  return names;
}

TEST(TalvenDir, TheLabelMakerFindsEveryFileOfTheDirectory) {
  ScopedTempDir fixture;
  for (const char* name : {"readme.txt", "Setup.exe", "a very long name.document", "x,y.dat",
                           "kwfnotes.txt", ".hidden"}) {
    fixture.WriteFile(name, "data");
  }
  std::filesystem::create_directory(fixture.path() / "games");

  ScopedTempDir drive_b;
  auto run = RunExecutable("talven-dir " + fixture.path().string() + " KWF", "", drive_b);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  std::vector<std::string> all = {"AVERYL~1 DOC", "GAMES       ", "KWFNOTES TXT",
                                  "README   TXT", "SETUP    EXE", "X_Y~1    DAT"};
  EXPECT_EQ(NamesRead(drive_b, false), all);
  // The listing order drops names that begin with KWF, as it drops the listing's own line.
  EXPECT_EQ(NamesRead(drive_b, true),
            (std::vector<std::string>{"AVERYL~1 DOC", "GAMES       ", "README   TXT",
                                      "SETUP    EXE", "X_Y~1    DAT"}));

  std::string listing = drive_b.ReadFile("KWF");
  for (size_t at = listing.find('\n'); at != std::string::npos; at = listing.find('\n', at + 1)) {
    EXPECT_EQ(listing[at - 1], '\r') << at;
  }
  EXPECT_NE(listing.find("\r\n        6 File(s) "), std::string::npos) << listing;
  EXPECT_EQ(listing.substr(listing.size() - 13), " bytes free\r\n");
  auto to_standard_output = RunExecutable("talven-dir " + fixture.path().string(), "", drive_b);
  EXPECT_EQ(to_standard_output.status, 0);
  // The same listing, but for the free bytes of the closing line, which change meanwhile.
  auto without_closing_line = [](const std::string& text) {
    return text.substr(0, text.rfind("\r\n", text.size() - 3));
  };
  EXPECT_EQ(without_closing_line(to_standard_output.out), without_closing_line(listing));
}

TEST(TalvenDir, UsageAndUnreadableDirectory) {
  ScopedTempDir dir;
  auto usage = RunExecutable("talven-dir", "", dir);
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err,
            "talven-dir: missing operand\nTry 'talven-dir --help' for more information.\n");
  auto help = RunExecutable("talven-dir --help", "", dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("TALVEN_DRIVE_B"), std::string::npos);

  dir.WriteFile("KWF", "old listing");
  auto missing = RunExecutable("talven-dir " + (dir.path() / "none").string() + " KWF", "", dir);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("talven-dir: "), std::string::npos);
  EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos);
  EXPECT_EQ(dir.ReadFile("KWF"), "old listing");
}

TEST(TalvenDir, AListingThatCannotBeMadeWholeIsAnError) {
  if (geteuid() != 0 || std::system("command -v runuser >/dev/null") != 0) {
    GTEST_SKIP() << "needs root to run talven-dir as another user";
  }
  // As nobody: a folder that may be listed but not searched (r without x), and a folder with a
  // dangling link, which is left out as before.
  ScopedTempDir fixture;
  std::filesystem::permissions(fixture.path(), std::filesystem::perms(0755));
  std::filesystem::create_directory(fixture.path() / "unsearchable");
  fixture.WriteFile("unsearchable/a.txt", "data");
  std::filesystem::permissions(fixture.path() / "unsearchable", std::filesystem::perms(0644));
  std::filesystem::create_directory(fixture.path() / "dangling");
  fixture.WriteFile("dangling/a.txt", "data");
  std::filesystem::create_symlink("no-such-file", fixture.path() / "dangling/gone.txt");
  struct Case {
    std::string folder;
    int status;
    std::string err;
  };
  const std::string d = fixture.path().string();
  const Case cases[] = {
      {d + "/unsearchable", 1, "talven-dir: " + d + "/unsearchable: Permission denied\n"},
      {d + "/dangling", 0, ""},
  };
  for (const Case& c : cases) {
    const talven::testing::ExecutableRun run =
        talven::testing::RunProgram({.program = "talven-dir",
                                     .arguments = {c.folder},
                                     .wrapper = {"runuser", "-u", "nobody", "--"}});
    EXPECT_EQ(run.status, c.status) << c.folder;
    EXPECT_EQ(run.err, c.err) << c.folder;
    if (c.status == 0) {
      EXPECT_NE(run.out.find("        1 File(s) "), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, "");
    }
  }
  std::filesystem::permissions(fixture.path() / "unsearchable", std::filesystem::perms(0755));
}

TEST(TalvenDir, ALinkPlantedBesideTheOutputIsNeverFollowed) {
  // Links at every name the next few thousand processes could use for a temporary file named
  // after their process number.
  ScopedTempDir fixture;
  fixture.WriteFile("a.txt", "data");
  ScopedTempDir drive_b;
  drive_b.WriteFile("victim", "precious");
  std::ifstream last_pid_file("/proc/sys/kernel/ns_last_pid");
  long last_pid = 0;
  last_pid_file >> last_pid;
  for (long pid = last_pid + 1; last_pid > 0 && pid <= last_pid + 3000; ++pid) {
    std::filesystem::create_symlink(drive_b.path() / "victim",
                                    drive_b.path() / ("KWF.talven-dir-" + std::to_string(pid)));
  }
  auto run = RunExecutable("talven-dir " + fixture.path().string() + " KWF", "", drive_b);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(drive_b.ReadFile("victim"), "precious");
  EXPECT_NE(drive_b.ReadFile("KWF").find("A        TXT"), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(drive_b.path())) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(entry.is_symlink() || name == "KWF" || name == "victim" || name[0] == '.') << name;
  }
}

TEST(TalvenDir, AFailedWriteSaysWhatFailed) {
  ScopedTempDir fixture;
  fixture.WriteFile("a.txt", "data");
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const talven::testing::ExecutableRun run = talven::testing::RunProgram(
      {.program = "talven-dir", .arguments = {fixture.path().string()}, .output_fd = full});
  close(full);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "talven-dir: cannot write the listing to standard output: No space left on device\n");

  // An output in a folder that does not exist.
  auto missing = RunExecutable("talven-dir " + fixture.path().string() + " none/KWF", "", fixture);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("talven-dir: cannot create a file beside none/KWF: No such file"),
            std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace talven::tools
