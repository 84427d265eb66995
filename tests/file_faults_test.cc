// Data files that cannot be written or read, and files that are missing, cut short or hold odd
// bytes: the error number the program reports, or the path it takes where it traps the reading,
// and never a data file lost or half written.
#include <gtest/gtest.h>

#include <string>

#include "cmdsend/programs.h"
#include "disklabel/programs.h"
#include "envelope/kovin2.h"
#include "setup/programs.h"
#include "tests/scenario_runner.h"

namespace talven::testing {
namespace {

const std::string kRecipient = "\n\n\n\n\nD\nE\n\n\n\n\n";
const std::string kRetadd = "\"5\"\r\n\"A\"\r\n\"B\"\r\n\"C\"\r\n\"\"\r\n";
const std::string kRetaddMissing =
    "The file RETADD has not been found in the current directory. Use option\n"
    "1 to create it. The program has terminated.";

struct Case {
  const char* what;
  Scenario scenario;
  DiskFaults faults;
  int status;
  std::string on_screen;   // a text the last screen shows
  std::string file;        // a data file ...
  std::string file_after;  // ... and its bytes afterwards
};

// Runs the case's scenario on its faulty disk and checks the end, the screen and the file.
void Check(const Case& c) {
  Outcome run =
      RunScenario(c.scenario, nullptr, static_cast<size_t>(-1), PrinterStatus::kOk, c.faults);
  EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.screen;
  EXPECT_NE(run.screen.find(c.on_screen), std::string::npos) << c.what << "\n" << run.screen;
  if (!c.file.empty()) {
    EXPECT_EQ(run.files_after[c.file], c.file_after) << c.what;
  }
}

DiskFaults None() { return DiskFaults(); }

DiskFaults Failing(const std::string& name, int error) {
  DiskFaults faults;
  faults.failing_names[name] = error;
  return faults;
}

DiskFaults DiskFull(size_t capacity) {
  DiskFaults faults;
  faults.capacity = capacity;
  return faults;
}

TEST(FileFaults, DataFilesOfTheSuite) {
  Scenario save{"KOVIN2 option 1",
                envelope::RunKovin2,
                "9\n1\n5\nA\nB\nC\n\n" + kRecipient + "\n",
                {{"RETADD", "old"}}};
  Scenario use{
      "KOVIN2 option 3", envelope::RunKovin2, "\n3\n" + kRecipient + "\n", {{"RETADD", kRetadd}}};
  Scenario list{"TARRIN list", cmdsend::RunTarrin, "1\r0\r", {{"MERLOX", "&l6D\r\n"}}};
  Scenario send{"SETUP", setup::RunSetup, "fonts\r", {{"FONTS.SUP", "&l6D\r\n"}}};
  auto with_file = [](Scenario s, const std::string& name, const std::string& bytes) {
    s.files[name] = bytes;
    return s;
  };
  auto without = [](Scenario s, const std::string& name) {
    s.files.erase(name);
    return s;
  };

  const Case cases[] = {
      {"RETADD on a write-protected disk", save, Failing("RETADD", 70), 1, "Error 70  at", "RETADD",
       "old"},
      {"RETADD in a read-only directory", save, Failing("RETADD", 75), 1, "Error 75  at", "RETADD",
       "old"},
      {"RETADD on a full disk", save, DiskFull(10), 1, "Error 61  at", "RETADD", "old"},
      {"RETADD in a directory that cannot be read", use, Failing("RETADD", 75), 0, kRetaddMissing,
       "RETADD", kRetadd},
      {"RETADD cut short", with_file(use, "RETADD", kRetadd.substr(0, 20)), None(), 0,
       kRetaddMissing, "", ""},
      {"RETADD with a byte 26", with_file(use, "RETADD", "\"5\"\r\n\x1a" + kRetadd), None(), 0,
       kRetaddMissing, "", ""},
      {"MERLOX missing", without(list, "MERLOX"), None(), 1, "Error 53  at", "", ""},
      {"MERLOX unreadable", list, Failing("MERLOX", 75), 1, "Error 75  at", "", ""},
      {"MERLOX on a disk that fails", list, Failing("MERLOX", 57), 1, "Error 57  at", "", ""},
      {"MERLOX cut short", with_file(list, "MERLOX", "&l6D"), None(), 1, "Error 62  at", "", ""},
      {"MERLOX with a byte 26 first", with_file(list, "MERLOX", "\x1a&l6D\r\n"), None(), 0,
       "TARRIN", "", ""},
      {"setup file missing", without(send, "FONTS.SUP"), None(), 1, "Error 53  at", "", ""},
      {"setup file unreadable", send, Failing("FONTS.SUP", 75), 1, "Error 75  at", "", ""},
      {"setup file with a byte 26", with_file(send, "FONTS.SUP", "&l6D\r\n\x1a(s10H\r\n"), None(),
       0, "SETUP", "", ""},
  };
  for (const Case& c : cases) Check(c);
}

const std::string kFnum = "\"5\"\r\n\"0\"\r\n";
const std::string kListing =
    "\r\n Volume in drive B has no label\r\n Directory of  B:\\\r\n\r\n"
    "A        TXT      1024  1-02-90  12:00p\r\n"
    "B                   12  1-02-90  12:00p\r\n";

TEST(FileFaults, FilesOfTheLabelMaker) {
  // New fonts 5 and 0, a one-line title ABC, the bottom choice, and the end.
  const std::string fonts = "Y\r5\r0\r1\r3\r\rABC\r";
  Scenario fonts_asked{
      "VELDRA5 fonts", disklabel::RunVeldra5, fonts + "1\r\rq\r", {{"FNUM", "old"}}};
  Scenario listing{"VELDRA5 listing",
                   disklabel::RunVeldra5,
                   fonts + "2\r\rq\r",
                   {{"FNUM", kFnum}, {"B:KWF", kListing}}};
  Scenario free_font{"VELDRA5 free font",
                     disklabel::RunVeldra5,
                     fonts + "5\r7\r8\r400\r\r\r\r\r\r\r\r\r\r\r\rq\r",
                     {{"FNUM", kFnum}, {"BFONT", "old"}}};
  auto with_listing = [&](const std::string& bytes) {
    Scenario s = listing;
    s.files["B:KWF"] = bytes;
    return s;
  };
  Scenario no_listing = listing;
  no_listing.files.erase("B:KWF");
  const std::string fonts_missing = "The computer has not found the file FNUM";

  const Case cases[] = {
      {"FNUM on a write-protected disk", fonts_asked, Failing("FNUM", 70), 1, "Error 70  at",
       "FNUM", "old"},
      {"FNUM in a read-only directory", fonts_asked, Failing("FNUM", 75), 1, "Error 75  at", "FNUM",
       "old"},
      {"FNUM on a full disk", fonts_asked, DiskFull(6), 1, "Error 61  at", "FNUM", "old"},
      {"FNUM in a directory that cannot be read", listing, Failing("FNUM", 57), 1, fonts_missing,
       "FNUM", kFnum},
      {"BFONT on a write-protected disk", free_font, Failing("BFONT", 70), 1, "Error 70  at",
       "BFONT", "old"},
      {"BFONT on a full disk", free_font, DiskFull(10), 1, "Error 61  at", "BFONT", "old"},
      {"B:KWF missing", no_listing, None(), 1, "Error 53  at", "FNUM", kFnum},
      {"B:KWF unreadable", listing, Failing("B:KWF", 75), 1, "Error 75  at", "", ""},
      {"B:KWF on a drive that is not ready", listing, Failing("B:KWF", 71), 1, "Error 71  at", "",
       ""},
      {"B:KWF cut short", with_listing(kListing + "C        EXE"), None(), 1, "Error 62  at", "",
       ""},
      {"B:KWF with a byte 26", with_listing(kListing + "\x1a" + kListing), None(), 0, "VELDRA5", "",
       ""},
      {"B:KWF with lines of 300 characters",
       with_listing(kListing + std::string(300, 'x') + "\r\n" + kListing), None(), 0, "VELDRA5", "",
       ""},
  };
  for (const Case& c : cases) Check(c);
}

TEST(FileFaults, LongLinesAndHighBytesPassUnchanged) {
  std::string high;
  for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
  std::string long_line(300, 'L');
  Scenario send{
      "SETUP", setup::RunSetup, "fonts\r", {{"FONTS.SUP", long_line + "\r\n" + high + "\r\n"}}};
  Outcome run = RunScenario(send);
  EXPECT_EQ(run.status, 0);
  // ESC and 255 characters, ESC and the other 45, ESC and the 128 high bytes, with the channel's
  // own line ends where the 80-column rule puts them.
  std::string sent;
  for (char c : run.printed) {
    if (c != '\r' && c != '\n') sent += c;
  }
  EXPECT_EQ(sent,
            "\x1b" + long_line.substr(0, 255) + "\x1b" + long_line.substr(255) + "\x1b" + high);

  Scenario list{
      "TARRIN", cmdsend::RunTarrin, "2\r0\r", {{"MERLOX", long_line + "\r\n" + high + "\r\n"}}};
  Outcome tarrin = RunScenario(list);
  EXPECT_EQ(tarrin.status, 0);
  // Item 1 is the first 255 characters; item 2 the other 45 (an item never holds more).
  EXPECT_EQ(tarrin.printed, "\x1b" + long_line.substr(255));
}

}  // namespace
}  // namespace talven::testing
