// The built programs on a real disk: data files that are FIFOs, devices or folders, input that
// never ends a line, and saves killed at random moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testing/program_harness.h"
#include "testing/program_launcher.h"

namespace talven::testing {
namespace {

constexpr auto kDeadline = std::chrono::seconds(20);  // generous: the point is not to hang

// A built program started in `dir` (current directory and drive B), the printer a file of
// `io`, and nothing else in its environment.
Launch InFolder(const std::string& program, const std::filesystem::path& dir,
                const ScopedTempDir& io, int input_fd = -1) {
  return {.program = program,
          .directory = dir,
          .environment = {"TALVEN_PRINTER=" + (io.path() / "printer").string(),
                          "TALVEN_DRIVE_B=" + dir.string()},
          .inherit_environment = false,
          .input_fd = input_fd};
}

// The same with standard input from the file `input`.
class Started : public StartedProgram {
 public:
  Started(const std::string& program, const std::filesystem::path& dir,
          const std::filesystem::path& input, const ScopedTempDir& io)
      : Started(program, dir, open(input.c_str(), O_RDONLY | O_CLOEXEC), io) {}

 private:
  Started(const std::string& program, const std::filesystem::path& dir, int input_fd,
          const ScopedTempDir& io)
      : StartedProgram(InFolder(program, dir, io, input_fd)) {
    if (input_fd >= 0) close(input_fd);
  }
};

// Waits for the end of `program`; false when it has not ended by the deadline.
bool Ended(StartedProgram& program, int* status) {
  *status = StartedProgram::ExitStatus(program.Wait(kDeadline));
  return *status != -1;
}

enum class Odd { kFifo, kFolder, kZero };

void MakeOdd(const std::filesystem::path& path, Odd odd) {
  switch (odd) {
    case Odd::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
    case Odd::kFolder:
      std::filesystem::create_directory(path);
      break;
    case Odd::kZero:
      std::filesystem::create_symlink("/dev/zero", path);
      break;
  }
}

TEST(RealDisk, AFifoDeviceOrFolderAsADataFileIsReportedAtOnce) {
  const std::string fonts = "Y\r5\r0\r1\r3\r\rABC\r";
  const std::string fnum = "\"5\"\r\n\"0\"\r\n";
  const std::string recipient = "\n\n\n\n\nD\nE\n\n\n\n\n\n";
  struct Case {
    const char* what;
    const char* program;
    std::string input;
    const char* odd_file;
    std::vector<std::pair<std::string, std::string>> files;
    int status;
    std::string on_screen;
  } cases[] = {
      // FNUM is read under trapping, as if missing, and then cannot be saved.
      {"FNUM", "VELDRA5", fonts + "1\r\rq\r", "FNUM", {}, 1, "Error 75  at"},
      {"B:KWF in file order",
       "VELDRA5",
       fonts + "2\r\rq\r",
       "KWF",
       {{"FNUM", fnum}},
       1,
       "Error 75  at"},
      {"B:KWF in listing order",
       "VELDRA5",
       fonts + "3\r\rq\r",
       "KWF",
       {{"FNUM", fnum}},
       1,
       "Error 75  at"},
      {"BFONT",
       "VELDRA5",
       fonts + "5\r7\r8\r400\r\r\r\r\r\r\r\r\r\r\r\rq\r",
       "BFONT",
       {{"FNUM", fnum}},
       1,
       "Error 75  at"},
      {"RETADD read",
       "KOVIN2",
       "\n3\n" + recipient,
       "RETADD",
       {},
       0,
       "The file RETADD has not been found"},
      {"RETADD saved",
       "KOVIN2",
       "9\n1\n5\nA\nB\nC\n\n" + recipient,
       "RETADD",
       {},
       1,
       "Error 75  at"},
      {"MERLOX", "TARRIN", "1\r0\r", "MERLOX", {}, 1, "Error 75  at"},
      {"a setup file", "SETUP", "fonts\r", "FONTS.SUP", {}, 1, "Error 75  at"},
  };
  for (const Case& c : cases) {
    for (Odd odd : {Odd::kFifo, Odd::kFolder, Odd::kZero}) {
      SCOPED_TRACE(std::string(c.what) + " as " +
                   (odd == Odd::kFifo     ? "a FIFO"
                    : odd == Odd::kFolder ? "a folder"
                                          : "/dev/zero"));
      ScopedTempDir dir;
      ScopedTempDir io;
      for (const auto& [name, bytes] : c.files) dir.WriteFile(name, bytes);
      MakeOdd(dir.path() / c.odd_file, odd);
      io.WriteFile("in", c.input);
      Started run(c.program, dir.path(), io.path() / "in", io);
      int status = -1;
      ASSERT_TRUE(Ended(run, &status)) << "still running";
      EXPECT_EQ(status, c.status) << run.out() << run.err();
      EXPECT_NE(run.out().find(c.on_screen), std::string::npos) << run.out();
      // The odd file is still what it was.
      struct stat st;
      ASSERT_EQ(lstat((dir.path() / c.odd_file).c_str(), &st), 0);
      EXPECT_EQ(S_ISFIFO(st.st_mode), odd == Odd::kFifo);
      EXPECT_EQ(S_ISDIR(st.st_mode), odd == Odd::kFolder);
      EXPECT_EQ(S_ISLNK(st.st_mode), odd == Odd::kZero);
    }
  }
}

TEST(RealDisk, InputWithoutLineEndsEnds) {
  // NUL bytes are keys that do nothing; a megabyte of letters makes an answer longer than any.
  ScopedTempDir io;
  io.WriteFile("letters", std::string((1 << 20) + 1, 'x') + "\r\r\r\r\r\r\r\r");
  for (const std::filesystem::path& input :
       {std::filesystem::path("/dev/zero"), io.path() / "letters"}) {
    SCOPED_TRACE(input.string());
    ScopedTempDir dir;
    Started run("VELDRA3", dir.path(), input, io);
    int status = -1;
    ASSERT_TRUE(Ended(run, &status)) << "still running";
    EXPECT_EQ(status, 2);
    EXPECT_EQ(run.err(),
              "1 MiB of input without a line end: no answer is that long\n"
              "VELDRA3: input ended\n");
  }
}

TEST(RealDisk, AKilledSaveLeavesTheOldOrTheNewFileAndNothingElse) {
  // KOVIN2 option 1 waits for the last line of the return address; the last answer is sent and
  // the program killed a random moment later, while it saves RETADD or around it.
  const std::string before = "9\n1\n5\nA\nB\nC\n";
  const std::string rest = "\n\n\n\n\n\nD\nE\n\n\n\n\n\n";
  const std::string old_bytes = "\"9\"\r\n\"old\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";
  const std::string new_bytes = "\"5\"\r\n\"A\"\r\n\"B\"\r\n\"C\"\r\n\"\"\r\n";
  ScopedTempDir dir;
  ScopedTempDir io;
  dir.WriteFile("RETADD", old_bytes);
  chmod((dir.path() / "RETADD").c_str(), 0600);
  std::random_device seed_source;
  unsigned seed = seed_source();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::uniform_int_distribution<int> delay_us(0, 1500);
  int olds = 0, news = 0;
  std::vector<pid_t> killed;         // the runs stopped by SIGKILL
  std::set<std::string> named_left;  // new versions they left
  for (int signal_number : {SIGKILL, SIGTERM}) {
    for (int run = 0; run < 60; ++run) {
      dir.WriteFile("RETADD", old_bytes);
      StartedProgram program(InFolder("KOVIN2", dir.path(), io));
      program.Type(before);
      ASSERT_TRUE(program.WaitUntilInputTaken());
      program.Type(rest);
      program.CloseInput();
      timespec pause{0, delay_us(random) * 1000L};
      nanosleep(&pause, nullptr);
      kill(program.pid(), signal_number);
      if (signal_number == SIGKILL) killed.push_back(program.pid());
      int status = -1;
      ASSERT_TRUE(Ended(program, &status));

      std::string bytes = dir.ReadFile("RETADD");
      ASSERT_TRUE(bytes == old_bytes || bytes == new_bytes) << bytes;
      (bytes == old_bytes ? olds : news)++;
      struct stat st;
      ASSERT_EQ(stat((dir.path() / "RETADD").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        if (name == "RETADD") continue;
        // Only a kill that cannot be caught, in the moment between naming the complete new
        // version and renaming it over the old one, leaves it; the next save removes it.
        // (It may be one of an earlier run when this one was killed before it saved.)
        EXPECT_EQ(signal_number, SIGKILL) << name;
        EXPECT_TRUE(std::any_of(killed.begin(), killed.end(), [&](pid_t pid) {
          return name.rfind(".RETADD.talven-" + std::to_string(pid) + "-", 0) == 0;
        })) << name;
        EXPECT_EQ(dir.ReadFile(name), new_bytes) << name;
        named_left.insert(name);
      }
    }
  }
  std::cout << "killed saves: " << olds << " old, " << news << " new, " << named_left.size()
            << " named new versions left\n";
  EXPECT_GT(olds, 0);
  EXPECT_GT(news, 0);

  // A save that runs to its end leaves the folder holding the data file alone.
  io.WriteFile("all", before + rest);
  Started program("KOVIN2", dir.path(), io.path() / "all", io);
  int status = -1;
  ASSERT_TRUE(Ended(program, &status));
  EXPECT_EQ(status, 0) << program.err();
  EXPECT_EQ(dir.ReadFile("RETADD"), new_bytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace talven::testing
