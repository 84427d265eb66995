// Files and limits set by someone else: a link another user planted in a shared folder, a
// file-size limit, names near the length limit, a file system that refuses attributes or locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/text_file.h"
#include "platform/files/file_lock.h"
#include "platform/files/posix_disk.h"
#include "platform/printers/file_port.h"
#include "testing/child_check.h"
#include "testing/program_harness.h"
#include "testing/program_launcher.h"

namespace talven::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// What a built program did: its exit status (128 and the signal when one ended it) and what it
// wrote on standard output and standard error.
struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built program `command` in `dir` with `environment`, `input` on standard input and,
// when `file_size_limit` is not negative, that limit on the files it writes (as `ulimit -f`).
// Its output goes to pipes, which the limit does not bind.
Ran RunProgram(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               const fs::path& dir, const std::string& input, long file_size_limit = -1) {
  const ExecutableRun run = testing::RunProgram({.program = command[0],
                                                 .arguments = {command.begin() + 1, command.end()},
                                                 .directory = dir,
                                                 .environment = environment,
                                                 .inherit_environment = false,
                                                 .file_size_limit = file_size_limit},
                                                input);
  return {run.status, run.out, run.err};
}

std::vector<std::string> Environment(const std::string& printer) {
  return {"TALVEN_PRINTER=" + printer, "TALVEN_FONTS=" TALVEN_SOURCE_DIR "/data/fonts.map",
          "TALVEN_DRIVE_B=.", "LANG=C.UTF-8"};
}

// Runs `check` in a child process that sees the system calls `failing` fail with their errno;
// returns what `check` found wrong, or "".
std::string WithFailingCalls(std::initializer_list<std::pair<long, int>> failing,
                             const std::function<std::string()>& check) {
  return CheckInChild([&]() -> std::string {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return "no no_new_privs";
    for (const auto& [number, error] : failing) {
      sock_filter filter[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(number), 0, 1),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<__u32>(error) & 0xffff)),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      };
      sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
      if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return "no seccomp filter";
    }
    return check();
  });
}

// Under a file-size limit (ulimit -f 1) a write past it fails and is reported as a full disk
// (error 27 of a printer file, the writing tools' message and status 1), never a death by
// SIGXFSZ; the file replaced stays as it was and no new version is left.
TEST(HostileFiles, AFileSizeLimitIsAFullDisk) {
  struct Case {
    const char* what;
    std::vector<std::string> command;
    std::string input;
    std::string output;  // the file replaced, in the folder
    std::string printer;
    std::string says;
  } cases[] = {
      {"SETUP printing to a file at the limit", {"SETUP"}, "fonts\r", "", "LPT1.PRN", "Error 27"},
      {"a talven-dir listing",
       {"talven-dir", "../listed", "KWF"},
       "",
       "KWF",
       "LPT1.PRN",
       "talven-dir: cannot write KWF: File too large"},
      {"a preview picture",
       {"talven-preview", "IN.PRN", "-o", "p.png", "--dpi", "100"},
       "",
       "p.png",
       "LPT1.PRN",
       "File too large"},
      {"a pdf: document",
       {"MIRELA"},
       "12\n\n",
       "label.pdf",
       "pdf:label.pdf",
       "cannot write label.pdf: the disk is full; nothing was kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir root;
    const fs::path dir = root.path() / "work";
    fs::create_directory(dir);
    fs::create_directory(root.path() / "listed");
    for (int i = 0; i < 100; ++i)
      std::ofstream(root.path() / "listed" / ("file" + std::to_string(i)));
    std::ofstream(dir / "FONTS.SUP") << "&l6D\r\n(s10H\r\n";
    std::string page;
    for (int line = 0; line < 40; ++line) page += "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\r\n";
    std::ofstream(dir / "IN.PRN") << page << "\f";
    std::ofstream(dir / "LPT1.PRN") << std::string(1024, 'x');  // at the limit already
    if (!c.output.empty()) std::ofstream(dir / c.output) << "old";
    const std::vector<std::string> before = Entries(dir);

    const Ran ran = RunProgram(c.command, Environment(c.printer), dir, c.input, 1024);
    EXPECT_EQ(ran.status, 1) << ran.err;
    EXPECT_NE((ran.out + ran.err).find(c.says), std::string::npos) << ran.out << ran.err;
    EXPECT_EQ(Entries(dir), before);
    if (!c.output.empty()) {
      EXPECT_EQ(root.ReadFile("work/" + c.output), "old");
    }
  }
}

// Names of up to 255 characters are legal: a file of such a name is made and replaced again.
TEST(HostileFiles, LongOutputNamesAreWrittenAndReplaced) {
  struct Case {
    const char* what;
    size_t length;
    std::function<std::vector<std::string>(const std::string&)> command;
    bool through_printer;
    std::string input;
  } cases[] = {
      {"talven-dir", 240,
       [](const std::string& name) -> std::vector<std::string> {
         return {"talven-dir", "../listed", name};
       },
       false, ""},
      {"talven-dir", 255,
       [](const std::string& name) -> std::vector<std::string> {
         return {"talven-dir", "../listed", name};
       },
       false, ""},
      {"talven-preview", 250,
       [](const std::string& name) -> std::vector<std::string> {
         return {"talven-preview", "IN.PRN", "-o", name, "--dpi", "50"};
       },
       false, ""},
      {"pdf:", 249, [](const std::string&) -> std::vector<std::string> { return {"MIRELA"}; }, true,
       "12\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.length) + " characters");
    ScopedTempDir root;
    const fs::path dir = root.path() / "work";
    fs::create_directory(dir);
    fs::create_directory(root.path() / "listed");
    std::ofstream(dir / "IN.PRN") << "A\f";
    const std::string name = std::string(c.length - 4, 'n') + ".png";
    const std::string printer = c.through_printer ? "pdf:" + name : "LPT1.PRN";
    for (int run = 0; run < 2; ++run) {
      const Ran ran = RunProgram(c.command(name), Environment(printer), dir, c.input);
      EXPECT_EQ(ran.status, 0) << "run " << run << ": " << ran.err;
      EXPECT_EQ(Entries(dir), (std::vector<std::string>{"IN.PRN", name})) << "run " << run;
    }
  }
}

// Root saving through a link that another user planted in a sticky shared folder (as /tmp)
// would overwrite a file only root may write: the save is refused with error 75, as the
// kernel's fs.protected_symlinks would refuse it, whatever the machine's setting.
TEST(HostileFiles, ALinkPlantedInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
  struct Case {
    const char* what;
    std::vector<std::string> command;
    std::string input;
    std::string link;
    std::string printer;
    std::string says;
  } cases[] = {
      {"a data file",
       {"KOVIN2"},
       "9\n1\n5\nA\nB\nC\n\n\n\n\n\n\nD\nE\n\n\n\n\n\n",
       "RETADD",
       "LPT1.PRN",
       "Error 75"},
      {"a pdf: document", {"MIRELA"}, "12\n\n", "label.pdf", "pdf:label.pdf", "Error 57"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir root;
    const fs::path shared = root.path() / "shared";
    fs::create_directory(shared);
    chmod(shared.c_str(), 01777);
    root.WriteFile("secret", "secret");
    chmod((root.path() / "secret").c_str(), 0600);
    fs::create_symlink(root.path() / "secret", shared / c.link);
    ASSERT_EQ(lchown((shared / c.link).c_str(), kNobody, kNobody), 0);

    const Ran ran = RunProgram(c.command, Environment(c.printer), shared, c.input);
    EXPECT_NE(ran.status, 0);
    EXPECT_NE((ran.out + ran.err).find(c.says), std::string::npos) << ran.out << ran.err;
    EXPECT_EQ(root.ReadFile("secret"), "secret");
    EXPECT_TRUE(fs::is_symlink(shared / c.link));
  }
}

// Where the access list cannot be given to the new version, the save fails rather than leave
// the file more open than it was.
TEST(HostileFiles, ASaveThatCannotKeepTheAccessListFails) {
  ScopedTempDir dir;
  dir.WriteFile("FNUM", "old");
  const std::string path = (dir.path() / "FNUM").string();
  if (std::system(("setfacl -m u:nobody:rw,g::---,m::rw- '" + path + "' 2>/dev/null").c_str()) !=
      0) {
    GTEST_SKIP() << "no setfacl (package acl), or no access lists on this file system";
  }
  std::string list(256, '\0');
  list.resize(static_cast<size_t>(std::max<ssize_t>(
      0, getxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size()))));
  const std::string failed =
      WithFailingCalls({{SYS_fsetxattr, EPERM}, {SYS_fremovexattr, EPERM}}, [&]() -> std::string {
        files::PosixDisk disk(dir.path().string());
        TextFile file(disk);
        const int error = ErrorOf([&] {
          file.Open("B:FNUM", TextFile::Mode::kOutput);
          file.WriteQuoted("new");
          file.Close();
        });
        file.Abandon();
        return error == 75 ? "" : "the save gave " + std::to_string(error) + ", not 75";
      });
  EXPECT_EQ(failed, "");
  EXPECT_EQ(dir.ReadFile("FNUM"), "old");
  std::string after(256, '\0');
  after.resize(static_cast<size_t>(std::max<ssize_t>(
      0, getxattr(path.c_str(), "system.posix_acl_access", after.data(), after.size()))));
  EXPECT_EQ(after, list);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"FNUM"});
}

// On a file system whose flock gives ENOLCK (some network file systems) the lock falls back to
// an fcntl lock, so that a printer file still keeps each job whole; with no lock at all the job
// fails at its first byte instead of mixing with another's.
TEST(HostileFiles, WithoutFlockAPrinterFileIsLockedAnotherWay) {
  ScopedTempDir dir;
  const std::string path = (dir.path() / "LPT1.PRN").string();
  std::string failed = WithFailingCalls({{SYS_flock, ENOLCK}}, [&]() -> std::string {
    std::string what;
    printers::FilePort port(path);
    if (port.Write("job").status != PrinterStatus::kOk) what += "the job was not written\n";
    const int other = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (files::TryLockExclusive(other) != EWOULDBLOCK) what += "the job holds no lock\n";
    const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (!files::LockedByAnother(reader)) what += "the lock is not seen\n";
    close(reader);
    close(other);
    return what;
  });
  EXPECT_EQ(failed, "");
  EXPECT_EQ(dir.ReadFile("LPT1.PRN"), "job");

  failed = WithFailingCalls({{SYS_flock, ENOLCK}, {SYS_fcntl, ENOLCK}}, [&]() -> std::string {
    printers::FilePort port(path);
    const PortResult result = port.Write("second");
    std::string message;
    const bool finished = port.Finish(&message);
    if (result.status != PrinterStatus::kIoError || result.accepted != 0) {
      return "a job without a lock was written";
    }
    return !finished && message.find("no locks") != std::string::npos ? "" : "not said: " + message;
  });
  EXPECT_EQ(failed, "");
  EXPECT_EQ(dir.ReadFile("LPT1.PRN"), "job");
}

}  // namespace
}  // namespace talven::testing
