#include "disklabel/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "disklabel/label_test_support.h"
#include "platform/files/posix_disk.h"
#include "testing/program_harness.h"

namespace talven::disklabel {
namespace {

using testing::Answers;
using testing::Hex;
using testing::ProgramHarness;
using testing::ScopedTempDir;

// Settings files are in the current directory: each test makes a temporary directory current.
class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  ~SettingsFileTest() override { std::filesystem::current_path(previous_); }

  ScopedTempDir dir_;
  files::PosixDisk disk_{dir_.path().string()};
  TextFile file_{disk_};

 private:
  std::filesystem::path previous_;
};

TEST_F(SettingsFileTest, RecordsAreQuotedLinesAndReadBackInOrder) {
  WriteSettings(file_, "FNUM", {"5", "0"});
  EXPECT_EQ(dir_.ReadFile("FNUM"), Hex("22 35 22 0D 0A 22 30 22 0D 0A"));
  WriteSettings(file_, "BFONT", {"7", "8", "400"});
  EXPECT_EQ(dir_.ReadFile("BFONT"), Hex("22 37 22 0D 0A 22 38 22 0D 0A 22 34 30 30 22 0D 0A"));

  std::string font, spacing, row;
  EXPECT_TRUE(ReadSettings(file_, "BFONT", {&font, &spacing, &row}));
  EXPECT_EQ(font + "|" + spacing + "|" + row, "7|8|400");
  EXPECT_FALSE(file_.is_open());
}

TEST_F(SettingsFileTest, ShortMissingAndEmptyFiles) {
  std::string title = "old", exit = "old";
  EXPECT_FALSE(ReadSettings(file_, "FNUM", {&title, &exit}));
  EXPECT_FALSE(file_.is_open());

  dir_.WriteFile("FNUM", "\"5\"\r\n");
  EXPECT_FALSE(ReadSettings(file_, "FNUM", {&title, &exit}));
  EXPECT_FALSE(file_.is_open());

  title = exit = "kept";
  dir_.WriteFile("FNUM", "");
  EXPECT_TRUE(ReadSettings(file_, "FNUM", {&title, &exit}));
  EXPECT_EQ(title + exit, "keptkept");

  dir_.WriteFile("FNUM", "\"9\"\r\n\"1\"\r\n\"ignored\"\r\n");
  EXPECT_TRUE(ReadSettings(file_, "FNUM", {&title, &exit}));
  EXPECT_EQ(title + exit, "91");
}

TEST_F(SettingsFileTest, ValuesTheFormatCannotHoldDoNotShiftTheRecords) {
  // Only a hand-edited file can hand such values over; what is written reads back as three
  // records again.
  std::string long_value(255, 'L');
  WriteSettings(file_, "BFONT", {"7\"x", long_value, "\"400\""});
  EXPECT_EQ(dir_.ReadFile("BFONT"), "\"7x\"\r\n\"" + std::string(254, 'L') + "\"\r\n\"400\"\r\n");
  std::string font, spacing, row;
  EXPECT_TRUE(ReadSettings(file_, "BFONT", {&font, &spacing, &row}));
  EXPECT_EQ(font, "7x");
  EXPECT_EQ(spacing, std::string(254, 'L'));
  EXPECT_EQ(row, "400");

  EXPECT_TRUE(FitsQuotedRecord(std::string(254, 'L')));
  EXPECT_FALSE(FitsQuotedRecord(long_value));
  EXPECT_FALSE(FitsQuotedRecord("5\""));
  EXPECT_TRUE(FitsQuotedRecord(" 5, 6 "));
}

// A disk whose writer fails at its second write with a full disk.
class DiskFullOnSecondWrite : public Disk {
 public:
  explicit DiskFullOnSecondWrite(Disk& real) : real_(real) {}
  int OpenForReading(const std::string& name, std::unique_ptr<DiskReader>* reader) override {
    return real_.OpenForReading(name, reader);
  }
  int OpenForWriting(const std::string& name, std::unique_ptr<DiskWriter>* writer) override {
    std::unique_ptr<DiskWriter> real_writer;
    if (int error = real_.OpenForWriting(name, &real_writer)) return error;
    *writer = std::make_unique<Writer>(std::move(real_writer));
    return 0;
  }

 private:
  class Writer : public DiskWriter {
   public:
    explicit Writer(std::unique_ptr<DiskWriter> real) : real_(std::move(real)) {}
    int Write(std::string_view bytes) override {
      return ++writes_ == 2 ? err::kDiskFull : real_->Write(bytes);
    }
    int Commit() override { return real_->Commit(); }

   private:
    std::unique_ptr<DiskWriter> real_;
    int writes_ = 0;
  };
  Disk& real_;
};

TEST_F(SettingsFileTest, FailedWriteLeavesTheOldFile) {
  dir_.WriteFile("FNUM", "\"OLD\"\r\n\"1\"\r\n");
  DiskFullOnSecondWrite failing(disk_);
  TextFile file(failing);
  try {
    WriteSettings(file, "FNUM", {"5", "0"});
    FAIL() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), err::kDiskFull);
  }
  file.Abandon();  // as the end of the program does after an error
  EXPECT_EQ(dir_.ReadFile("FNUM"), "\"OLD\"\r\n\"1\"\r\n");
}

TEST(InputSetting, AnswerWithADoubleQuoteIsAskedAgain) {
  ProgramHarness h(Answers({"5\"", "  AB\"C", "\"7\"", "  5\"x"}) +
                   Answers({std::string(255, 'W')}) + Answers({"8"}));
  Console& console = h.machine().console;
  EXPECT_EQ(InputSetting(console, "WHAT NUMBER "), "7");  // the quotes of a quoted answer go
  EXPECT_EQ(InputSetting(console, "HOW MANY "), "8");
  std::string refused(kSettingRefused);
  EXPECT_EQ(h.ScreenText(), "WHAT NUMBER ? 5\"\n" + refused + "\nWHAT NUMBER ?   AB\"C\n" +
                                refused + "\nWHAT NUMBER ? \"7\"\nHOW MANY ?   5\"x\n" + refused +
                                "\nHOW MANY ? " + std::string(255, 'W').substr(0, 69) + "\n" +
                                std::string(80, 'W') + "\n" + std::string(80, 'W') + "\n" +
                                std::string(26, 'W') + "\n" + refused + "\nHOW MANY ? 8\n");
}

}  // namespace
}  // namespace talven::disklabel
