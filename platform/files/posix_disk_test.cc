#include "platform/files/posix_disk.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "common/text_file.h"
#include "platform/files/errno_map.h"
#include "testing/child_check.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::files {
namespace {

using testing::ScopedTempDir;

using testing::Entries;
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

TEST(PosixDisk, ASaveRemovesTemporariesThatNoWriterHolds) {
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  Fixture f;
  std::string dead = std::to_string(ended);
  std::string alive = std::to_string(getpid());
  for (const std::string& name :
       {".RETADD.talven-" + dead + "-aB3dE6", ".RETADD.talven-" + alive + "-aB3dE6",
        ".BFONT.talven-" + dead + "-aB3dE6", "RETADD.talven-" + dead + "-aB3dE6",
        ".RETADD.talven-" + dead + "-locked"}) {
    f.current.WriteFile(name, "left");
  }
  // A writer whose process id means nothing here (another PID namespace or host) still holds
  // the lock on its temporary.
  const int held = open((f.current.path() / (".RETADD.talven-" + dead + "-locked")).c_str(),
                        O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  EXPECT_EQ(f.Save("RETADD", "new"), 0);
  close(held);
  // A writer holds the lock on its temporary as long as the temporary exists, so the unlocked
  // ones beside the file saved go, whatever process id their names carry; the locked one stays.
  EXPECT_EQ(Entries(f.current.path()),
            (std::vector<std::string>{".BFONT.talven-" + dead + "-aB3dE6",
                                      ".RETADD.talven-" + dead + "-locked", "RETADD",
                                      "RETADD.talven-" + dead + "-aB3dE6"}));
}

// A save in another PID namespace, where this process's id names no process, leaves this
// process's save alone while it runs (on a file system without O_TMPFILE the temporary has a
// name for the whole save).
TEST(PosixDisk, ASaveInAnotherPidNamespaceLeavesALiveSaveAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "a PID namespace needs root";
  ScopedTempDir dir;
  dir.WriteFile("RETADD", "old");
  const std::string path = (dir.path() / "RETADD").string();
  std::unique_ptr<ReplacingWriter> writer;
  ASSERT_EQ(OpenReplacingWriter(path, {TemporaryKind::kNamed}, &writer), 0);
  ASSERT_EQ(writer->Write("mine"), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWPID) != 0) _exit(77);
    const pid_t inside = fork();  // process 1 of the new namespace
    if (inside == 0) {
      std::unique_ptr<ReplacingWriter> other;
      _exit(OpenReplacingWriter(path, {TemporaryKind::kNamed}, &other) == 0 &&
                    other->Write("other") == 0 && other->Commit() == 0
                ? 0
                : 1);
    }
    int status = 0;
    waitpid(inside, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no PID namespace";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(dir.ReadFile("RETADD"), "other");
  EXPECT_EQ(writer->Commit(), 0);
  EXPECT_EQ(dir.ReadFile("RETADD"), "mine");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"RETADD"});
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
  return testing::CheckInChild([&]() -> std::string {
    return testing::BecomeUser(kNobody) ? check() : "could not become nobody";
  });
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

// A link in a sticky folder that everyone may write is followed only when it belongs to the
// caller or to the folder's owner, for reading and saving alike, and also for a folder on the
// way: root never writes or reads a file through a link another user planted in /tmp.
TEST(PosixDisk, LinksInASharedFolderAreFollowedOnlyFromTheirOwnersOrTheFolders) {
  if (geteuid() != 0) GTEST_SKIP() << "links of other users need root";
  constexpr uid_t kDaemon = 1;
  struct Case {
    const char* what;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    uid_t caller;
    int error;  // of saving and of reading
  } cases[] = {
      {"another user's link in a sticky shared folder", 01777, 0, kNobody, 0, 75},
      {"the caller's own link", 01777, 0, 0, 0, 0},
      {"the folder owner's link", 01777, kNobody, kNobody, 0, 0},
      {"a shared folder that is not sticky", 0777, 0, kNobody, 0, 0},
      {"a sticky folder only its owner may write", 01755, 0, kNobody, 0, 0},
      {"as nobody: the root-owned folder's owner's link", 01777, 0, 0, kNobody, 0},
      {"as nobody: its own link", 01777, 0, kNobody, kNobody, 0},
      {"as nobody: a third user's link", 01777, 0, kDaemon, kNobody, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir root;
    chmod(root.path().c_str(), 0755);
    chown(root.path().c_str(), c.caller, c.caller);  // a save writes beside the file
    const auto shared = root.path() / "shared";
    const auto secret = root.path() / "secret";
    std::filesystem::create_directory(shared);
    std::filesystem::create_directory(root.path() / "real");
    chown((root.path() / "real").c_str(), c.caller, c.caller);
    root.WriteFile("secret", "secret");
    chown(secret.c_str(), c.caller, c.caller);
    chmod(secret.c_str(), 0600);
    std::filesystem::create_symlink(secret, shared / "FNUM");
    std::filesystem::create_symlink(root.path() / "real", shared / "SUB");
    for (const char* link : {"FNUM", "SUB"}) {
      ASSERT_EQ(lchown((shared / link).c_str(), c.link_owner, c.link_owner), 0);
    }
    chown(shared.c_str(), c.folder_owner, c.folder_owner);
    chmod(shared.c_str(), c.folder_mode);
    const std::string errors = testing::CheckInChild([&]() -> std::string {
      if (c.caller != 0 && !testing::BecomeUser(c.caller)) return "could not become the caller";
      PosixDisk disk(shared.string());
      TextFile file(disk);
      int read_error = ErrorOf([&] { file.Open("B:FNUM", TextFile::Mode::kInput); });
      file.Abandon();
      int save_error = ErrorOf([&] {
        file.Open("B:FNUM", TextFile::Mode::kOutput);
        file.WriteQuoted("label");
        file.Close();
      });
      file.Abandon();
      int folder_error = ErrorOf([&] {
        file.Open("B:SUB\\NEW", TextFile::Mode::kOutput);
        file.Close();
      });
      file.Abandon();
      return std::to_string(read_error) + " " + std::to_string(save_error) + " " +
             std::to_string(folder_error);
    });
    EXPECT_EQ(errors, std::to_string(c.error) + " " + std::to_string(c.error) + " " +
                          std::to_string(c.error))
        << "errors of reading, saving, saving in a linked folder";
    EXPECT_EQ(root.ReadFile("secret"), c.error == 0 ? "\"label\"\r\n" : "secret");
    EXPECT_EQ(std::filesystem::exists(root.path() / "real" / "NEW"), c.error == 0);
    EXPECT_TRUE(std::filesystem::is_symlink(shared / "FNUM"));
  }
}

// The lines of `getfacl` for `path` (empty when there is no getfacl).
std::string AccessListOf(const std::filesystem::path& path) {
  std::string command = "getfacl --omit-header --absolute-names '" + path.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
  return pclose(pipe) == 0 ? text : "";
}

bool SetAccessList(const std::string& arguments, const std::filesystem::path& path) {
  return std::system(("setfacl " + arguments + " '" + path.string() + "' 2>/dev/null").c_str()) ==
         0;
}

std::string AttributeOf(const std::filesystem::path& path, const char* name) {
  char value[64];
  ssize_t got = lgetxattr(path.c_str(), name, value, sizeof value);
  return got < 0 ? "<none>" : std::string(value, static_cast<size_t>(got));
}

// A save keeps the old file's access list, giving no one more than before (the owning group's
// "---" stays "---" though the mask is "rw-"), and its user attributes; a file without a list
// gets none from the folder's default list.
TEST(PosixDisk, SavingKeepsAccessListsAndUserAttributes) {
  ScopedTempDir probe;
  probe.WriteFile("probe", "");
  if (!SetAccessList("-m u:nobody:rw", probe.path() / "probe")) {
    GTEST_SKIP() << "no setfacl (package acl), or no access lists on this file system";
  }
  for (TemporaryKind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    Fixture f(kind);
    const auto& dir = f.current.path();
    f.current.WriteFile("FNUM", "old");
    chmod((dir / "FNUM").c_str(), 0640);
    ASSERT_TRUE(SetAccessList("-m u:nobody:rw,g::---,m::rw-", dir / "FNUM"));
    ASSERT_EQ(setxattr((dir / "FNUM").c_str(), "user.origin", "kept", 4, 0), 0);
    f.current.WriteFile("BFONT", "old");
    chmod((dir / "BFONT").c_str(), 0600);
    std::filesystem::create_directory(dir / "SUB");
    ASSERT_TRUE(SetAccessList("-d -m u:nobody:rwx,g::rwx,o::rwx", dir / "SUB"));
    f.current.WriteFile("SUB/RETADD", "old");
    ASSERT_TRUE(SetAccessList("-b", dir / "SUB" / "RETADD"));
    chmod((dir / "SUB" / "RETADD").c_str(), 0600);
    const std::string fnum_list = AccessListOf(dir / "FNUM");
    const std::string bfont_list = AccessListOf(dir / "BFONT");
    const std::string retadd_list = AccessListOf(dir / "SUB" / "RETADD");
    ASSERT_NE(fnum_list.find("group::---"), std::string::npos) << fnum_list;

    for (const char* name : {"FNUM", "BFONT", "SUB\\RETADD"}) EXPECT_EQ(f.Save(name, "new"), 0);
    EXPECT_EQ(AccessListOf(dir / "FNUM"), fnum_list);
    EXPECT_EQ(AttributeOf(dir / "FNUM", "user.origin"), "kept");
    EXPECT_EQ(AccessListOf(dir / "BFONT"), bfont_list);
    EXPECT_EQ(AccessListOf(dir / "SUB" / "RETADD"), retadd_list);
    EXPECT_EQ(StatOf(dir / "SUB" / "RETADD").st_mode & 07777, 0600u);
    EXPECT_EQ(f.current.ReadFile("FNUM"), "\"new\"\r\n");
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"BFONT", "FNUM", "SUB"}));
  }
}

// A file with more than one link is written in place, so that all its names keep showing the
// same file, with its mode, owner and attributes; the complete new version is on the disk
// before the old content is touched.
TEST(PosixDisk, SavingAFileWithSeveralLinksKeepsThem) {
  for (TemporaryKind kind : kKinds) {
    for (bool set_aside : {false, true}) {
      SCOPED_TRACE(KindName(kind) + (set_aside ? ", set aside" : ""));
      ScopedTempDir dir;
      dir.WriteFile("FNUM", "a longer old content");
      chmod((dir.path() / "FNUM").c_str(), 0604);
      std::filesystem::create_hard_link(dir.path() / "FNUM", dir.path() / "FNUM.hard");
      const ino_t inode = StatOf(dir.path() / "FNUM").st_ino;
      std::unique_ptr<ReplacingWriter> writer;
      ASSERT_EQ(OpenReplacingWriter((dir.path() / "FNUM").string(),
                                    {kind, set_aside ? StopHandling::kEndsTheProgram
                                                     : StopHandling::kHeldWhileOpen},
                                    &writer),
                0);
      ASSERT_EQ(writer->Write("new"), 0);
      if (set_aside) {
        ASSERT_EQ(writer->SetAside(), 0);
      }
      EXPECT_EQ(dir.ReadFile("FNUM"), "a longer old content");
      ASSERT_EQ(writer->Commit(), 0);
      writer.reset();
      EXPECT_EQ(dir.ReadFile("FNUM"), "new");
      EXPECT_EQ(dir.ReadFile("FNUM.hard"), "new");
      struct stat st = StatOf(dir.path() / "FNUM");
      EXPECT_EQ(st.st_ino, inode);
      EXPECT_EQ(st.st_nlink, 2u);
      EXPECT_EQ(st.st_mode & 07777, 0604u);
      EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"FNUM", "FNUM.hard"}));
    }
  }
}

// The kernel lets root write any file; a file without write permission is read-only for root as
// well, as the error table promises.
TEST(PosixDisk, AReadOnlyFileIsReadOnlyForRootToo) {
  if (geteuid() != 0) GTEST_SKIP() << "the case of root";
  struct Case {
    mode_t mode;
    uid_t owner;
    int error;
  } cases[] = {
      {0444, 0, 75}, {0044, 0, 75}, {0444, kNobody, 75}, {0200, 0, 0}, {0600, kNobody, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.current.WriteFile("FNUM", "old");
    chown((f.current.path() / "FNUM").c_str(), c.owner, c.owner);
    chmod((f.current.path() / "FNUM").c_str(), c.mode);
    EXPECT_EQ(f.Save("FNUM", "new"), c.error) << std::oct << c.mode << " owner " << c.owner;
    EXPECT_EQ(f.current.ReadFile("FNUM"), c.error == 0 ? "\"new\"\r\n" : "old");
  }
}

// A name near the length limit is saved again and again: the hidden name of its new version
// takes a shortened stem, still unique to the name and recognised by the clean-up.
TEST(PosixDisk, NamesNearTheLengthLimitCanBeReplaced) {
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  for (TemporaryKind kind : kKinds) {
    for (size_t length : {200u, 229u, 230u, 249u, 255u}) {
      SCOPED_TRACE(KindName(kind) + ", " + std::to_string(length) + " characters");
      Fixture f(kind);
      const std::string name = std::string(length - 4, 'L') + ".SUP";
      const std::string twin = std::string(length - 4, 'L') + ".SUQ";  // begins alike
      EXPECT_EQ(f.Save(name, "one"), 0);
      EXPECT_EQ(f.Save(name, "two"), 0);
      EXPECT_EQ(f.Save(twin, "twin"), 0);
      EXPECT_EQ(f.Read(name), "\"two\"");
      // A new version left by an ended process is found and removed by the next save.
      std::unique_ptr<ReplacingWriter> writer;
      ASSERT_EQ(
          OpenReplacingWriter((f.current.path() / name).string(), {TemporaryKind::kNamed}, &writer),
          0);
      std::string hidden;
      for (const std::string& entry : Entries(f.current.path())) {
        if (entry != name && entry != twin) hidden = entry;
      }
      writer.reset();
      const std::string own = "-" + std::to_string(getpid()) + "-";
      ASSERT_NE(hidden.find(own), std::string::npos) << hidden;
      EXPECT_LE(hidden.size(), 255u);
      EXPECT_EQ(hidden.find("LLLL"), 1u);
      hidden.replace(hidden.find(own), own.size(), "-" + std::to_string(ended) + "-");
      f.current.WriteFile(hidden, "left");
      EXPECT_EQ(f.Save(twin, "twin"), 0);
      EXPECT_EQ(Entries(f.current.path()).size(), 3u);  // the twin's save leaves it
      EXPECT_EQ(f.Save(name, "three"), 0);
      EXPECT_EQ(Entries(f.current.path()), (std::vector<std::string>{name, twin}));
    }
  }
}
}  // namespace
}  // namespace talven::files
