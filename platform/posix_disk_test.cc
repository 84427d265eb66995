#include "platform/posix_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/text_file.h"
#include "platform/errno_map.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven {
namespace {

using testing::ScopedTempDir;

using testing::ErrorOf;

struct Fixture {
  Fixture() : drive_b(), disk(drive_b.path().string()), file(disk) {
    previous = std::filesystem::current_path();
    std::filesystem::current_path(current.path());
  }
  ~Fixture() { std::filesystem::current_path(previous); }
  std::string Read(const std::string& name) {
    file.Open(name, TextFile::Mode::kInput);
    std::string line = file.ReadLine();
    file.Close();
    return line;
  }
  ScopedTempDir current;
  ScopedTempDir drive_b;
  PosixDisk disk;
  TextFile file;
  std::filesystem::path previous;
};

TEST(PosixDisk, ReadingFindsANameWithoutRegardToCase) {
  Fixture f;
  f.current.WriteFile("Fnum", "current\r\n");
  f.drive_b.WriteFile("kwf", "drive b\r\n");
  std::filesystem::create_directory(f.current.path() / "Sub");
  f.current.WriteFile("Sub/my.sup", "in sub\r\n");
  EXPECT_EQ(f.Read("fnum"), "current");
  EXPECT_EQ(f.Read("b:kwf"), "drive b");
  EXPECT_EQ(f.Read("sub\\My.Sup"), "in sub");
  EXPECT_EQ(f.Read("C:SUB/MY.SUP"), "in sub");
}

TEST(PosixDisk, ErrorNumbersOfOpening) {
  Fixture f;
  f.current.WriteFile("FILE", "x\r\n");
  std::filesystem::create_directory(f.current.path() / "DIR");
  struct Case {
    const char* name;
    TextFile::Mode mode;
    int error;
  } cases[] = {
      {"MISSING", TextFile::Mode::kInput, 53},      {"NODIR\\FILE", TextFile::Mode::kInput, 76},
      {"NODIR\\FILE", TextFile::Mode::kOutput, 76}, {"FILE\\X", TextFile::Mode::kInput, 76},
      {"Q:FILE", TextFile::Mode::kInput, 53},       {"DIR", TextFile::Mode::kInput, 75},
      {"DIR", TextFile::Mode::kOutput, 75},         {"DIR\\", TextFile::Mode::kOutput, 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { f.file.Open(c.name, c.mode); }), c.error) << c.name;
    f.file.Abandon();
  }
}

TEST(PosixDisk, WritingReplacesTheMatchedFileOnlyWhenClosed) {
  Fixture f;
  f.current.WriteFile("fnum", "old");
  f.file.Open("FNUM", TextFile::Mode::kOutput);
  f.file.WriteQuoted("5");
  EXPECT_EQ(f.current.ReadFile("fnum"), "old");
  f.file.Close();
  EXPECT_EQ(f.current.ReadFile("fnum"), "\"5\"\r\n");
  EXPECT_FALSE(std::filesystem::exists(f.current.path() / "FNUM"));

  f.file.Open("bfont", TextFile::Mode::kOutput);
  f.file.WriteQuoted("7");
  f.file.Abandon();  // the program stopped on an error: nothing is put in place
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.current.path()),
                          std::filesystem::directory_iterator()),
            1);
  f.file.Open("bfont", TextFile::Mode::kOutput);
  f.file.Close();
  EXPECT_EQ(f.current.ReadFile("BFONT"), "");
}

TEST(PosixDisk, SystemErrorsAsErrorNumbers) {
  struct Case {
    int errno_value;
    bool in_path;
    int error;
  } cases[] = {
      {ENOENT, false, 53},       {ENOENT, true, 76},  {ENOTDIR, false, 76}, {EACCES, false, 75},
      {EPERM, false, 75},        {EROFS, false, 70},  {ENOSPC, false, 61},  {EDQUOT, false, 61},
      {EIO, false, 57},          {EMFILE, false, 67}, {ENFILE, false, 67},  {ENOMEDIUM, false, 71},
      {ENAMETOOLONG, false, 64}, {EBADF, false, 51},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileErrorNumber(c.errno_value, c.in_path), c.error) << c.errno_value;
  }
}

TEST(PosixDisk, ReadOnlyPlacesAreAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Fixture f;
  f.current.WriteFile("RETADD", "old");
  chmod((f.current.path() / "RETADD").c_str(), 0444);
  EXPECT_EQ(ErrorOf([&] { f.file.Open("RETADD", TextFile::Mode::kOutput); }), 75);
  chmod(f.current.path().c_str(), 0555);
  EXPECT_EQ(ErrorOf([&] { f.file.Open("FNUM", TextFile::Mode::kOutput); }), 75);
  chmod(f.current.path().c_str(), 0755);
  EXPECT_EQ(f.current.ReadFile("RETADD"), "old");
}

}  // namespace
}  // namespace talven
