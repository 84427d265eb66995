#include "platform/files/posix_disk.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "common/text_file.h"
#include "platform/files/errno_map.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::files {
namespace {

using testing::ScopedTempDir;

using testing::ErrorOf;

struct Fixture {
  explicit Fixture(TemporaryKind kind = TemporaryKind::kUnnamedWhereSupported)
      : here(current.path()), disk(drive_b.path().string(), kind), file(disk) {}
  std::string Read(const std::string& name) {
    file.Open(name, TextFile::Mode::kInput);
    std::string line = file.ReadLine();
    file.Close();
    return line;
  }
  // Saves `text` as one quoted record in `name`: 0 or the error number.
  int Save(const std::string& name, const std::string& text) {
    int error = ErrorOf([&] {
      file.Open(name, TextFile::Mode::kOutput);
      file.WriteQuoted(text);
      file.Close();
    });
    file.Abandon();
    return error;
  }
  ScopedTempDir current;
  testing::ScopedCurrentDirectory here;
  ScopedTempDir drive_b;
  PosixDisk disk;
  TextFile file;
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

constexpr uid_t kNobody = 65534;
const TemporaryKind kKinds[] = {TemporaryKind::kUnnamedWhereSupported, TemporaryKind::kNamed};

std::string KindName(TemporaryKind kind) {
  return kind == TemporaryKind::kNamed ? "named temporary file" : "unnamed temporary file";
}

std::vector<std::string> Entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct stat StatOf(const std::filesystem::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

// Sets the umask for the life of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
  ~ScopedUmask() { umask(previous_); }

 private:
  mode_t previous_;
};

TEST(PosixDisk, SavingKeepsModeAndOwnerAndWritesThroughALink) {
  for (TemporaryKind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    Fixture f(kind);
    ScopedUmask mask(022);
    const auto& dir = f.current.path();
    f.current.WriteFile("RETADD", "old");
    chmod((dir / "RETADD").c_str(), 0600);
    uid_t owner = geteuid() == 0 ? kNobody : geteuid();
    gid_t group = geteuid() == 0 ? kNobody : getegid();
    if (geteuid() == 0) chown((dir / "RETADD").c_str(), owner, group);
    f.current.WriteFile("BFONT", "old");
    chmod((dir / "BFONT").c_str(), 0660);  // wider than the umask lets a new file be
    f.drive_b.WriteFile("SHARED", "old");
    std::filesystem::create_symlink(f.drive_b.path() / "SHARED", dir / "FNUM");
    std::filesystem::create_symlink("FNUM", dir / "CHAIN");
    std::filesystem::create_symlink("target", dir / "DANGLING");

    for (const char* name : {"RETADD", "BFONT", "FNUM", "CHAIN", "DANGLING", "NEW"}) {
      EXPECT_EQ(f.Save(name, name), 0) << name;
    }
    struct stat retadd = StatOf(dir / "RETADD");
    EXPECT_EQ(retadd.st_mode & 07777, 0600u);
    EXPECT_EQ(retadd.st_uid, owner);
    EXPECT_EQ(retadd.st_gid, group);
    EXPECT_EQ(f.current.ReadFile("RETADD"), "\"RETADD\"\r\n");
    EXPECT_EQ(StatOf(dir / "BFONT").st_mode & 07777, 0660u);
    EXPECT_EQ(StatOf(dir / "NEW").st_mode & 07777, 0644u);
    // The links stay links; the shared file holds what was saved last through them.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "FNUM"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "CHAIN"));
    EXPECT_EQ(f.drive_b.ReadFile("SHARED"), "\"CHAIN\"\r\n");
    EXPECT_EQ(f.current.ReadFile("target"), "\"DANGLING\"\r\n");
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"BFONT", "CHAIN", "DANGLING", "FNUM", "NEW",
                                                      "RETADD", "target"}));
    EXPECT_EQ(Entries(f.drive_b.path()), std::vector<std::string>{"SHARED"});
  }
}

TEST(PosixDisk, TheNewVersionIsUnnamedOrNoMoreOpenThanTheFile) {
  for (TemporaryKind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    Fixture f(kind);
    ScopedUmask mask(0);
    const auto& dir = f.current.path();
    f.current.WriteFile("RETADD", "old");
    chmod((dir / "RETADD").c_str(), 0600);
    f.file.Open("RETADD", TextFile::Mode::kOutput);
    f.file.WriteQuoted("private");
    std::vector<std::string> during = Entries(dir);
    if (kind == TemporaryKind::kNamed) {
      ASSERT_EQ(during.size(), 2u);
      EXPECT_EQ(during[0].rfind(".RETADD.talven-" + std::to_string(getpid()) + "-", 0), 0u);
      EXPECT_EQ(StatOf(dir / during[0]).st_mode & 07777, 0600u);
    } else {
      EXPECT_EQ(during, std::vector<std::string>{"RETADD"});
    }
    f.file.Abandon();
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"RETADD"});
    EXPECT_EQ(f.current.ReadFile("RETADD"), "old");
  }
}

TEST(PosixDisk, ASaveRemovesTemporariesLeftByProcessesThatEnded) {
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  Fixture f;
  std::string dead = std::to_string(ended);
  std::string alive = std::to_string(getpid());
  for (const std::string& name :
       {".RETADD.talven-" + dead + "-aB3dE6", ".RETADD.talven-" + alive + "-aB3dE6",
        ".BFONT.talven-" + dead + "-aB3dE6", "RETADD.talven-" + dead + "-aB3dE6"}) {
    f.current.WriteFile(name, "left");
  }
  EXPECT_EQ(f.Save("RETADD", "new"), 0);
  // Only the one of an ended process beside the file saved goes.
  EXPECT_EQ(Entries(f.current.path()),
            (std::vector<std::string>{".BFONT.talven-" + dead + "-aB3dE6",
                                      ".RETADD.talven-" + alive + "-aB3dE6", "RETADD",
                                      "RETADD.talven-" + dead + "-aB3dE6"}));
}

TEST(PosixDisk, OnlyRegularFilesAreDataFiles) {
  Fixture f;
  const auto& dir = f.current.path();
  std::filesystem::create_directory(dir / "DIR");
  std::filesystem::create_symlink("/dev/zero", dir / "ZERO");
  std::filesystem::create_symlink("/dev/null", dir / "NULL");
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0644), 0);
  for (const char* name : {"DIR", "ZERO", "NULL", "FIFO"}) {
    if (std::string_view(name) != "FIFO") {  // a FIFO opened for reading: tests/real_disk_test
      EXPECT_EQ(ErrorOf([&] { f.file.Open(name, TextFile::Mode::kInput); }), 75) << name;
      f.file.Abandon();
    }
    EXPECT_EQ(f.Save(name, "x"), 75) << name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "FIFO"));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "ZERO"), "/dev/zero");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"DIR", "FIFO", "NULL", "ZERO"}));
}

TEST(PosixDisk, ADriveBFolderThatIsMissingIsADriveWithoutDisk) {
  ScopedTempDir dir;
  dir.WriteFile("FILE", "");
  for (const auto& drive_b : {dir.path() / "missing", dir.path() / "FILE"}) {
    PosixDisk disk(drive_b.string());
    TextFile file(disk);
    EXPECT_EQ(ErrorOf([&] { file.Open("B:KWF", TextFile::Mode::kInput); }), 71) << drive_b;
    file.Abandon();
    EXPECT_EQ(ErrorOf([&] { file.Open("B:KWF", TextFile::Mode::kOutput); }), 71) << drive_b;
    file.Abandon();
  }
}

// A small tmpfs over a temporary directory in a mount namespace of this test process alone.
class ScopedTmpfs {
 public:
  // Empty, or why it cannot be had (the test is then skipped).
  std::string Mount(const std::string& options) {
    if (geteuid() != 0) return "mounting a file system needs root";
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
      return std::string("no mount namespace: ") + std::strerror(errno);
    }
    if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
      return std::string("no tmpfs: ") + std::strerror(errno);
    }
    mounted_ = true;
    return "";
  }
  bool MakeReadOnly() {
    return mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  ~ScopedTmpfs() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  const ScopedTempDir& dir() const { return dir_; }

 private:
  ScopedTempDir dir_;
  bool mounted_ = false;
};

TEST(PosixDisk, ReadOnlyAndFullFileSystems) {
  for (TemporaryKind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    ScopedTmpfs read_only;
    if (std::string why = read_only.Mount("size=64k"); !why.empty()) GTEST_SKIP() << why;
    const auto& dir = read_only.dir().path();
    read_only.dir().WriteFile("RETADD", "old");
    ASSERT_TRUE(read_only.MakeReadOnly());
    PosixDisk disk(dir.string(), kind);
    TextFile file(disk);
    // A write-protected disk, whether the file is replaced or new.
    for (const char* name : {"B:RETADD", "B:FNUM"}) {
      EXPECT_EQ(ErrorOf([&] { file.Open(name, TextFile::Mode::kOutput); }), 70) << name;
      file.Abandon();
    }
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"RETADD"});
    EXPECT_EQ(read_only.dir().ReadFile("RETADD"), "old");

    ScopedTmpfs full;
    ASSERT_EQ(full.Mount("size=64k"), "");
    const auto& full_dir = full.dir().path();
    full.dir().WriteFile("RETADD", "old");
    full.dir().WriteFile("FILLER", std::string(1 << 20, 'x'));  // as much as fits
    PosixDisk full_disk(full_dir.string(), kind);
    TextFile full_file(full_disk);
    EXPECT_EQ(ErrorOf([&] {
                full_file.Open("B:RETADD", TextFile::Mode::kOutput);
                full_file.WriteQuoted("new");
              }),
              61);
    full_file.Abandon();
    EXPECT_EQ(Entries(full_dir), (std::vector<std::string>{"FILLER", "RETADD"}));
    EXPECT_EQ(full.dir().ReadFile("RETADD"), "old");
  }
}

// A writer that lets a stop end the program: the stop ends it at once, whether the new version
// is unnamed, named all along, or set aside under a hidden name, and leaves only the old file.
TEST(ReplacingWriter, AStopEndsTheProgramAtOnceAndLeavesOnlyTheOldFile) {
  for (TemporaryKind kind : kKinds) {
    for (bool set_aside : {false, true}) {
      SCOPED_TRACE(KindName(kind) + (set_aside ? ", set aside" : ", being written"));
      ScopedTempDir dir;
      dir.WriteFile("OUT", "old");
      const std::string path = (dir.path() / "OUT").string();
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        RemoveTemporariesOnStop();
        std::unique_ptr<ReplacingWriter> writer;
        if (OpenReplacingWriter(path, {kind, StopHandling::kEndsTheProgram}, &writer) != 0 ||
            writer->Write("new") != 0 || (set_aside && writer->SetAside() != 0)) {
          _exit(4);
        }
        // Named as promised: hidden beside the file, or not at all.
        const auto during = Entries(dir.path());
        const bool named = kind == TemporaryKind::kNamed || set_aside;
        if (during.size() != (named ? 2u : 1u)) _exit(5);
        if (named && during[0].rfind(".OUT.talven-" + std::to_string(getpid()) + "-", 0) != 0) {
          _exit(6);
        }
        raise(SIGTERM);
        _exit(3);  // a stop held back until the writer is gone would end up here
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
      EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"OUT"});
      EXPECT_EQ(dir.ReadFile("OUT"), "old");
    }
  }
}

TEST(ReplacingWriter, ASetAsideFileIsPutInPlaceByCommitOrRemovedWhenDropped) {
  for (TemporaryKind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    ScopedTempDir dir;
    dir.WriteFile("KEPT", "old");
    chmod((dir.path() / "KEPT").c_str(), 0600);
    std::filesystem::create_symlink("KEPT", dir.path() / "LINK");
    const ReplacingOptions options{kind, StopHandling::kEndsTheProgram};
    std::unique_ptr<ReplacingWriter> kept;
    std::unique_ptr<ReplacingWriter> dropped;
    ASSERT_EQ(OpenReplacingWriter((dir.path() / "LINK").string(), options, &kept), 0);
    ASSERT_EQ(OpenReplacingWriter((dir.path() / "NEW").string(), options, &dropped), 0);
    ASSERT_EQ(kept->Write("new"), 0);
    ASSERT_EQ(dropped->Write("new"), 0);
    ASSERT_EQ(kept->SetAside(), 0);
    ASSERT_EQ(dropped->SetAside(), 0);
    EXPECT_EQ(Entries(dir.path()).size(), 4u);  // two hidden names beside KEPT and LINK
    dropped.reset();
    ASSERT_EQ(kept->Commit(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "LINK"));
    EXPECT_EQ(dir.ReadFile("KEPT"), "new");
    EXPECT_EQ(StatOf(dir.path() / "KEPT").st_mode & 07777, 0600u);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"KEPT", "LINK"}));
  }
}

TEST(ReplacingWriter, AFailureNamesTheSystemsReason) {
  ScopedTempDir dir;
  std::filesystem::create_directory(dir.path() / "DIR");
  ASSERT_EQ(mkfifo((dir.path() / "FIFO").c_str(), 0644), 0);
  struct Case {
    const char* path;
    int error;
    const char* text;
  } cases[] = {
      {"missing/OUT", 76, "No such file or directory"},
      {"DIR", 75, "Is a directory"},
      {"FIFO", 75, "access denied (no permission, or not a regular file)"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ReplacingWriter> writer;
    int system_error = -1;
    EXPECT_EQ(OpenReplacingWriter((dir.path() / c.path).string(), {}, &writer, &system_error),
              c.error)
        << c.path;
    EXPECT_EQ(FailureText(c.error, system_error), c.text) << c.path;
  }
}

// Runs `check` in a child process as the unprivileged user "nobody" when the test runs as root
// (as CI does), so that permissions bind; `check` returns what failed, or "".
std::string AsUnprivilegedUser(const std::filesystem::path& dir,
                               const std::function<std::string()>& check) {
  if (geteuid() != 0) return check();
  chown(dir.c_str(), kNobody, kNobody);
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    std::string failed = "could not become nobody";
    if (setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
        setresuid(kNobody, kNobody, kNobody) == 0) {
      failed = check();
    }
    [[maybe_unused]] ssize_t put = write(report[1], failed.data(), failed.size());
    _exit(0);
  }
  close(report[1]);
  std::string failed;
  char buffer[256];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) failed.append(buffer, got);
  close(report[0]);
  waitpid(child, nullptr, 0);
  return failed;
}

TEST(PosixDisk, PlacesTheUserMayNotWrite) {
  Fixture f;
  const auto& dir = f.current.path();
  std::string failed = AsUnprivilegedUser(dir, [&]() -> std::string {
    std::string what;
    auto expect = [&](bool ok, const std::string& text) {
      if (!ok) what += text + "\n";
    };
    f.current.WriteFile("RETADD", "old");
    chmod((dir / "RETADD").c_str(), 0444);
    expect(f.Save("RETADD", "new") == 75, "a read-only file is not access denied");
    chmod((dir / "RETADD").c_str(), 0600);
    expect(f.Save("RETADD", "new") == 0, "the user's own file cannot be saved");
    expect((StatOf(dir / "RETADD").st_mode & 07777) == 0600, "the mode was not kept");
    // The new version is written beside the file: a folder the user may not write refuses the
    // save, even of a file the user may write.
    f.current.WriteFile("FNUM", "old");
    chmod(dir.c_str(), 0555);
    expect(f.Save("FNUM", "new") == 75, "a read-only folder is not access denied");
    expect(f.Save("BFONT", "new") == 75, "a new file in a read-only folder is not access denied");
    chmod(dir.c_str(), 0755);
    expect(f.current.ReadFile("FNUM") == "old", "the file in the read-only folder changed");
    expect(Entries(dir) == std::vector<std::string>{"FNUM", "RETADD"}, "something was left");
    return what;
  });
  EXPECT_EQ(failed, "");
}

}  // namespace
}  // namespace talven::files
