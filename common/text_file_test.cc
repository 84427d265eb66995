#include "common/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/fakes.h"

namespace talven {
namespace {

using testing::Hex;
using testing::MemoryDisk;

using testing::ErrorOf;

struct Fixture {
  explicit Fixture(std::string data, size_t read_size = 1 << 20) : file(disk) {
    disk.files()["DATA"] = std::move(data);
    disk.set_read_size(read_size);
    file.Open("data", TextFile::Mode::kInput);
  }
  MemoryDisk disk;
  TextFile file;
};

// Reads until a reading fails: the texts read, "<eof>" where the end-of-file test is true, and
// the error number of the failing reading.
template <typename Read>
std::vector<std::string> ReadAll(std::string data, size_t read_size, Read read) {
  Fixture f(std::move(data), read_size);
  std::vector<std::string> texts;
  for (;;) {
    if (f.file.AtEnd()) texts.push_back("<eof>");
    if (int error = ErrorOf([&] { texts.push_back(read(f.file)); })) {
      texts.push_back("error " + std::to_string(error));
      return texts;
    }
  }
}

std::vector<std::string> Items(std::string data, size_t read_size = 1 << 20) {
  return ReadAll(std::move(data), read_size, [](TextFile& file) { return file.ReadItem(); });
}

std::vector<std::string> Lines(std::string data) {
  return ReadAll(std::move(data), 1 << 20, [](TextFile& file) { return file.ReadLine(); });
}

using V = std::vector<std::string>;

TEST(ItemReading, Records) {
  struct Case {
    std::string data;
    V items;
  } cases[] = {
      {Hex("22 35 22 0D 0A 22 30 22 0D 0A"), {"5", "0", "<eof>", "error 62"}},
      {"   \" a, b \"  ,next\r\n", {" a, b ", "next", "<eof>", "error 62"}},
      {"A, B\r\n", {"A", "B", "<eof>", "error 62"}},
      {"\r\nX\r\n", {"", "X", "<eof>", "error 62"}},
      {"last", {"error 62"}},  // an unquoted last item needs a separator
      {"\"open", {"error 62"}},
      {"AB\x1a"
       "CD\r\n",
       {"error 62"}},  // byte 26 ends the data
      {"\"AB\"\x1a\"CD\"\r\n", {"AB", "<eof>", "error 62"}},
      {"A\t \r\n", {"A\t ", "<eof>", "error 62"}},
      {"A\n\rB\r\n", {"A", "B", "<eof>", "error 62"}},
      {"A\n\n\nB\r\r\n", {"A", "B", "", "<eof>", "error 62"}},
      {"\"Q\" x\r\n", {"Q", "x", "<eof>", "error 62"}},
      {"", {"<eof>", "error 62"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Items(c.data), c.items) << c.data;
    EXPECT_EQ(Items(c.data, 1), c.items) << c.data << " (read a byte at a time)";
  }
}

TEST(ItemReading, At255CharactersTheItemEndsWithoutItsSeparator) {
  std::string long_item(300, 'x');
  V items = Items(long_item + ",Y\r\n");
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], std::string(255, 'x'));
  EXPECT_EQ(items[1], std::string(45, 'x'));
  EXPECT_EQ(items[2], "Y");
}

TEST(ItemReading, EachItemTellsWhatEndedIt) {
  using End = TextFile::ItemEnd;
  Fixture f("A,B\r\n\"Q\"x\n" + std::string(256, 'L') + "\r\n\"Z\"");
  EXPECT_EQ(f.file.last_item_end(), End::kLine);
  std::vector<std::pair<std::string, End>> read;
  while (!f.file.AtEnd()) {
    std::string item = f.file.ReadItem();
    read.emplace_back(item.substr(0, 3), f.file.last_item_end());
  }
  EXPECT_EQ(read, (std::vector<std::pair<std::string, End>>{{"A", End::kComma},
                                                            {"B", End::kLine},
                                                            {"Q", End::kNone},
                                                            {"x", End::kLine},
                                                            {"LLL", End::kNone},
                                                            {"L", End::kLine},
                                                            {"Z", End::kLine}}));
}

TEST(LineReading, Lines) {
  struct Case {
    std::string data;
    V lines;
  } cases[] = {
      {"ABC\r\n\nDEF\r\n", {"ABC", "DEF", "<eof>", "error 62"}},
      {"ABC\r\nlast", {"ABC", "last", "<eof>", "error 62"}},
      {"A\nB\r\n", {"A\nB", "<eof>", "error 62"}},
      {"A\n\rB\rC\r\n", {"A\n\rB", "C", "<eof>", "error 62"}},
      {"\r\n\r\nX\r\n", {"", "", "X", "<eof>", "error 62"}},
      {" a, \"b\" \r\n", {" a, \"b\" ", "<eof>", "error 62"}},
      {"AB\x1a\r\nCD\r\n", {"AB", "<eof>", "error 62"}},
      {std::string(300, 'L') + "\r\n",
       {std::string(255, 'L'), std::string(45, 'L'), "<eof>", "error 62"}},
      {std::string(255, 'L') + "\r\nM\r\n", {std::string(255, 'L'), "M", "<eof>", "error 62"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.data), c.lines) << c.data;
}

TEST(TextFile, OpeningErrors) {
  MemoryDisk disk;
  TextFile file(disk);
  EXPECT_EQ(ErrorOf([&] { file.Open("", TextFile::Mode::kInput); }), 64);
  EXPECT_EQ(ErrorOf([&] { file.Open("FNUM", TextFile::Mode::kInput); }), 53);
  disk.FailName("LOCKED", 75);
  EXPECT_EQ(ErrorOf([&] { file.Open("locked", TextFile::Mode::kOutput); }), 75);
  disk.files()["FNUM"] = "";
  file.Open("fnum", TextFile::Mode::kInput);
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(ErrorOf([&] { file.Open("FNUM", TextFile::Mode::kInput); }), 55);
  EXPECT_EQ(ErrorOf([&] { file.WriteQuoted("x"); }), 54);
  file.Close();
  EXPECT_EQ(ErrorOf([&] { file.ReadItem(); }), 54);
}

TEST(TextFile, NamesAreCutAndUpperCased) {
  EXPECT_EQ(PrepareFileName("b:kwf"), "B:KWF");
  EXPECT_EQ(PrepareFileName("my file.sup"), "MY FILE.SUP");
  EXPECT_EQ(PrepareFileName(std::string(300, 'a')), std::string(255, 'A'));
  EXPECT_EQ(PrepareFileName("\xe9t\xe9"), "\xe9T\xe9");
}

TEST(TextFile, QuotedRecordsReplaceTheFileWhenClosed) {
  MemoryDisk disk;
  disk.files()["FNUM"] = "old";
  TextFile file(disk);
  file.Open("FNUM", TextFile::Mode::kOutput);
  file.WriteQuoted("5");
  file.WriteQuoted("0");
  EXPECT_EQ(disk.files()["FNUM"], "old");
  file.Close();
  EXPECT_EQ(disk.files()["FNUM"], Hex("22 35 22 0D 0A 22 30 22 0D 0A"));
  file.Open("FNUM", TextFile::Mode::kInput);
  EXPECT_EQ(file.ReadItem(), "5");
  EXPECT_EQ(file.ReadItem(), "0");
  EXPECT_TRUE(file.AtEnd());
}

// The predicate agrees with what the reading really gives back: each text is written as a quoted
// record with a second record after it, and both must come back unchanged.
TEST(TextFile, FitsQuotedRecordIsWhatReadsBackUnchanged) {
  struct Case {
    std::string text;
    bool fits;
  } cases[] = {
      {"", true},
      {std::string(253, 'A'), true},
      {std::string(254, 'A'), true},
      {std::string(255, 'A'), false},
      {std::string(256, 'A'), false},
      {" 5, 6 ", true},
      {"12\" SHELF", false},
      {"\"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitsQuotedRecord(c.text), c.fits) << c.text.size();
    MemoryDisk disk;
    TextFile file(disk);
    file.Open("R", TextFile::Mode::kOutput);
    file.WriteQuoted(c.text);
    file.WriteQuoted("NEXT");
    file.Close();
    file.Open("R", TextFile::Mode::kInput);
    std::string first = file.ReadItem();
    std::string second = file.ReadItem();
    EXPECT_EQ(first == c.text && second == "NEXT", c.fits) << c.text.size();
  }
}

TEST(TextFile, AFullDiskIsError61AndLeavesTheOldFile) {
  MemoryDisk disk;
  disk.files()["RETADD"] = "old";
  disk.FillAfter(8);
  TextFile file(disk);
  file.Open("RETADD", TextFile::Mode::kOutput);
  file.WriteQuoted("ABC");
  EXPECT_EQ(ErrorOf([&] { file.WriteQuoted("DEF"); }), 61);
  file.Abandon();
  EXPECT_EQ(disk.files()["RETADD"], "old");
}

}  // namespace
}  // namespace talven
