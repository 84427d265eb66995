#include "envelope/retadd_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/posix_disk.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::envelope {
namespace {

using testing::Hex;
using testing::ScopedTempDir;

// RETADD lives in the current directory: the tests run in a temporary one.
class RetaddFileTest : public ::testing::Test {
 protected:
  RetaddFileTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  ~RetaddFileTest() override { std::filesystem::current_path(previous_); }

  ScopedTempDir dir_;
  std::filesystem::path previous_;
  files::PosixDisk disk_{dir_.path().string()};
  TextFile file_{disk_};
};

void ExpectSameAddress(const std::optional<ReturnAddress>& read, const ReturnAddress& expected) {
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->font_id, expected.font_id);
  EXPECT_EQ(read->lines, expected.lines);
}

TEST_F(RetaddFileTest, WritesFiveQuotedRecordsAndReadsThemBack) {
  const ReturnAddress address{"5", {"A", "B", "C", ""}};
  WriteRetadd(file_, address);
  EXPECT_EQ(dir_.ReadFile("RETADD"),
            Hex("22 35 22 0D 0A 22 41 22 0D 0A 22 42 22 0D 0A 22 43 22 0D 0A 22 22 0D 0A"));
  ExpectSameAddress(ReadRetadd(file_), address);
  EXPECT_FALSE(file_.is_open());
}

TEST_F(RetaddFileTest, BlanksAndCommasSurviveTheRoundTrip) {
  const ReturnAddress address{" 12 ", {"   ", "SMITH, JOHN", " 1 MAIN ST. ", "A,B,C"}};
  WriteRetadd(file_, address);
  ExpectSameAddress(ReadRetadd(file_), address);
}

TEST_F(RetaddFileTest, WritingReplacesTheWholeFile) {
  WriteRetadd(file_, {"123", {"A LONG FIRST LINE", "SECOND", "THIRD", "FOURTH"}});
  WriteRetadd(file_, {"", {"", "", "", ""}});
  EXPECT_EQ(dir_.ReadFile("RETADD"), "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n");
}

TEST_F(RetaddFileTest, ReadingTakesFiveRecordsAndIgnoresTheRest) {
  dir_.WriteFile("RETADD", "\"7\"\r\n  \" X \"  \r\n\"Y\",\"Z\"\r\nW\r\n\"more\"\r\n\x1a\"junk");
  ExpectSameAddress(ReadRetadd(file_), {"7", {" X ", "Y", "Z", "W"}});
}

TEST_F(RetaddFileTest, ReadingFailsWhenRecordsAreMissing) {
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: no file at all
  } cases[] = {
      {"missing", nullptr},
      {"empty", ""},
      {"four records", "\"5\"\r\n\"A\"\r\n\"B\"\r\n\"C\"\r\n"},
      {"fifth quote not closed", "\"5\"\r\n\"A\"\r\n\"B\"\r\n\"C\"\r\n\"D\r\n"},
      {"ended by byte 26", "\"5\"\r\n\"A\"\r\n\x1a\"B\"\r\n\"C\"\r\n\"D\"\r\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_.path() / "RETADD");
    if (c.bytes) dir_.WriteFile("RETADD", c.bytes);
    EXPECT_FALSE(ReadRetadd(file_).has_value()) << c.name;
    file_.Close();
  }
}

TEST(RetaddRecords, ADoubleQuoteCannotBeStored) {
  struct Case {
    ReturnAddress address;
    bool storable;
  } cases[] = {
      {{"5", {"A", "B", "C", ""}}, true},
      {{"", {"", "", "", ""}}, true},
      {{"5\"", {"A", "B", "C", "D"}}, false},
      {{"5", {"\"QUOTED\" NAME", "B", "C", "D"}}, false},
      {{"5", {"A", "B", "C", "12\" SHELF"}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanStoreInRetadd(c.address), c.storable) << c.address.lines[0];
  }
}

}  // namespace
}  // namespace talven::envelope
