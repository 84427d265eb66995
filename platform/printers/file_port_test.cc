#include "platform/printers/file_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/signals/interrupted.h"
#include "platform/signals/stop_request.h"
#include "testing/program_harness.h"

namespace talven::printers {
namespace {

using testing::ScopedTempDir;

class RecordingNotice : public terminal::WaitNotice {
 public:
  void Begin(const std::string& text) override { events.push_back("begin " + text); }
  void End() override { events.push_back("end"); }
  std::vector<std::string> events;
};

// Another run's job on the printer file: the file opened and locked, as that run holds it.
class OtherJob {
 public:
  explicit OtherJob(const std::string& path)
      : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {
    flock(fd_, LOCK_EX);
  }
  ~OtherJob() { End(); }
  void Write(const std::string& bytes) {
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void End() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

bool Locked(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return locked;
}

TEST(FilePort, BytesAreAppendedAndTheFileIsLockedUntilTheEnd) {
  ScopedTempDir dir;
  const std::string path = (dir.path() / "LPT1.PRN").string();
  dir.WriteFile("LPT1.PRN", "BEFORE");
  {
    FilePort port(path);
    EXPECT_FALSE(Locked(path));  // nothing is held before the first byte
    EXPECT_EQ(port.Write("\x1b(s10H").status, PrinterStatus::kOk);
    EXPECT_TRUE(Locked(path));
    EXPECT_EQ(port.Write("AB").accepted, 2u);
  }
  EXPECT_FALSE(Locked(path));
  EXPECT_EQ(dir.ReadFile("LPT1.PRN"), "BEFORE\x1b(s10HAB");
}

TEST(FilePort, ARunWaitsForAnotherRunsJobAndSaysSo) {
  ScopedTempDir dir;
  const std::string path = (dir.path() / "LPT1.PRN").string();
  OtherJob other(path);
  other.Write("OTHER ");
  std::thread finish([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.Write("JOB");
    other.End();
  });
  RecordingNotice notice;
  FilePort port(path, &notice);
  EXPECT_EQ(port.Write("MINE").status, PrinterStatus::kOk);
  finish.join();
  EXPECT_EQ(port.Write(" TOO").status, PrinterStatus::kOk);
  EXPECT_EQ(dir.ReadFile("LPT1.PRN"), "OTHER JOBMINE TOO");
  ASSERT_EQ(notice.events.size(), 2u);
  EXPECT_EQ(notice.events[0], "begin " + path +
                                  ": waiting for another program's print job on this file to end "
                                  "(Ctrl-C ends the wait)");
  EXPECT_EQ(notice.events[1], "end");
}

TEST(FilePort, AStopRequestEndsTheWait) {
  // A stop request stays for the rest of the process: the wait runs in a child of its own.
  EXPECT_EXIT(
      {
        ScopedTempDir dir;
        const std::string path = (dir.path() / "LPT1.PRN").string();
        OtherJob other(path);
        signals::InstallStopHandlers();
        RecordingNotice notice;
        FilePort port(path, &notice);
        std::thread ctrl_c([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          signals::NoteStopSignal(SIGINT);
        });
        int code = 1;
        try {
          port.Write("MINE");
        } catch (const signals::Interrupted& interrupted) {
          code = interrupted.signal_number() == SIGINT && notice.events.size() == 2 ? 3 : 2;
        }
        ctrl_c.join();
        // Nothing was written, and nothing is written after the interrupted wait.
        other.End();
        if (port.Write("LATER").accepted != 0 || dir.ReadFile("LPT1.PRN") != "") code = 4;
        std::exit(code);
      },
      ::testing::ExitedWithCode(3), "");
}

// The status of `port`'s first write of `bytes`, made in a child process that may take up to
// 5 seconds; -1 when it still waits then (it is killed).
int StatusOfWriteInChild(FilePort& port, const std::string& bytes) {
  const pid_t child = fork();
  if (child == 0) _exit(static_cast<int>(port.Write(bytes).status));
  const int status = testing::WaitForChild(child, 5000);
  if (status == -1) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FilePort, AFifoPutInTheFilesPlaceAfterTheStartIsWrittenAsADevice) {
  ScopedTempDir dir;
  const std::string path = (dir.path() / "LPT1.PRN").string();
  FilePort without_reader(path);
  FilePort with_reader(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Nobody reads: the printer is not there (error 24) at once, not a wait in open().
  EXPECT_EQ(StatusOfWriteInChild(without_reader, "x"), static_cast<int>(PrinterStatus::kTimeout));
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(StatusOfWriteInChild(with_reader, "bytes"), static_cast<int>(PrinterStatus::kOk));
  char got[16] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 5);
  EXPECT_STREQ(got, "bytes");
  close(reader);
}

}  // namespace
}  // namespace talven::printers
