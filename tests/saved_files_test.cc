// Every file the suite's tools and programs write is saved as a data file is: the preview's
// pictures and documents, talven-dir's listing and a pdf: printer's document keep a link and the
// mode of the file they replace, and a stop while they write leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testing/process_state.h"
#include "testing/program_harness.h"
#include "testing/program_launcher.h"

namespace talven::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto kDeadline = std::chrono::seconds(60);  // generous: the point is not to hang

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The files that /proc/PID/fd shows open.
std::vector<std::string> OpenFiles(pid_t pid) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    files.push_back(fs::read_symlink(fd.path(), ignored).string());
  }
  return files;
}

// True once `pid` writes a new version of a file in `dir`: an unnamed one open (shown as
// "DIR/#INODE (deleted)"), or one under a hidden name beside its file.
bool WritesANewVersion(pid_t pid, const fs::path& dir) {
  for (const std::string& file : OpenFiles(pid)) {
    if (file.starts_with(dir.string() + "/#") && file.ends_with(" (deleted)")) return true;
  }
  for (const std::string& name : Entries(dir)) {
    if (name[0] == '.' && name.find(".talven-") != std::string::npos) return true;
  }
  return false;
}

// True once `pid` has the folder `listed` open, reading it.
bool ReadsTheFolder(pid_t pid, const fs::path& listed) {
  const auto files = OpenFiles(pid);
  return std::find(files.begin(), files.end(), listed.string()) != files.end();
}

// True once `pid` waits for its input on a pipe.
bool WaitsForInput(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  wchan >> where;
  return where.find("pipe_read") != std::string::npos || where.find("poll") != std::string::npos;
}

// A built program started in `dir` with `environment` alone, its input from a pipe, its output
// and messages to files of `io`. Killed and reaped at the end if it still runs.
class Started : public StartedProgram {
 public:
  Started(const std::vector<std::string>& command, const std::vector<std::string>& environment,
          const fs::path& dir, const ScopedTempDir& io)
      : Started(command, environment, dir, Create(io, "out"), Create(io, "err")) {}
  void Send(const std::string& text) { Type(text); }
  void EndInput() { CloseInput(); }
  // Polls the program's state until `moment` holds, often (some moments are short); false when
  // it ended first or the deadline passed.
  bool WaitFor(const std::function<bool(pid_t)>& moment) {
    const auto give_up = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < give_up) {
      if (moment(pid())) return true;
      const std::string state = ProcessState(pid());
      if (state == "Z" || state.empty()) return false;  // ended
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }
  // The exit status, or 128 and the signal that ended it.
  int Wait() {
    CloseInput();
    return ExitStatus(StartedProgram::Wait(kDeadline));
  }

 private:
  Started(const std::vector<std::string>& command, const std::vector<std::string>& environment,
          const fs::path& dir, int out, int err)
      : StartedProgram({.program = command[0],
                        .arguments = {command.begin() + 1, command.end()},
                        .directory = dir,
                        .environment = environment,
                        .inherit_environment = false,
                        .output_fd = out,
                        .error_fd = err}) {
    if (out >= 0) close(out);
    if (err >= 0) close(err);
  }
  static int Create(const ScopedTempDir& io, const char* name) {
    return open((io.path() / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
};

// One of the writers, run in a folder that holds its input.
struct Writer {
  const char* what;
  std::string output;  // the file it writes, in the folder
  std::function<void(const fs::path& dir, const fs::path& listed)> prepare;
  std::function<std::vector<std::string>(const std::string& output)> command;
  std::string answers;   // sent on standard input
  std::string complete;  // how the new content begins
  // Interrupted: the answers sent first, and the moment of the stop.
  std::function<std::vector<std::string>(const std::string& output)> long_command;
  std::string first_answers;
  std::function<bool(pid_t, const fs::path& dir, const fs::path& listed)> moment;
  bool stop_ends_at_once;  // else the file is written first, or not at all
};

std::vector<Writer> Writers() {
  std::string pages;
  for (int i = 0; i < 2000; ++i) pages += "A\f";
  auto preview = [](const char* input) {
    return [input](const std::string& output) -> std::vector<std::string> {
      return {"talven-preview", input, "-o", output, "--max-pages", "5000", "--dpi", "100"};
    };
  };
  auto drawing = [](const fs::path&, const fs::path&) {};
  auto writes = [](pid_t pid, const fs::path& dir, const fs::path&) {
    return WritesANewVersion(pid, dir);
  };
  return {
      {"preview PNG", "out.png",
       [pages](const fs::path& dir, const fs::path&) {
         std::ofstream(dir / "IN.PRN", std::ios::binary) << "A\f";
         std::ofstream(dir / "LONG.PRN", std::ios::binary) << pages;
       },
       preview("IN.PRN"), "", "\x89PNG", preview("LONG.PRN"), "", writes, true},
      {"preview PDF", "out.pdf",
       [pages](const fs::path& dir, const fs::path&) {
         std::ofstream(dir / "IN.PRN", std::ios::binary) << "A\fB\f";
         std::ofstream(dir / "LONG.PRN", std::ios::binary) << pages;
       },
       preview("IN.PRN"), "", "%PDF-", preview("LONG.PRN"), "", writes, true},
      {"talven-dir listing", "KWF",
       [](const fs::path&, const fs::path& listed) {
         for (int i = 0; i < 3000; ++i) std::ofstream(listed / ("file" + std::to_string(i)));
       },
       [](const std::string& output) -> std::vector<std::string> {
         return {"talven-dir", "../listed", output};
       },
       "", " Volume in drive B",
       [](const std::string& output) -> std::vector<std::string> {
         return {"talven-dir", "../listed", output};
       },
       "",
       [](pid_t pid, const fs::path&, const fs::path& listed) {
         return ReadsTheFolder(pid, listed);
       },
       false},
      {"pdf: through a program", "out.pdf", drawing,
       [](const std::string&) -> std::vector<std::string> { return {"MIRELA"}; }, "12\n\n", "%PDF-",
       [](const std::string&) -> std::vector<std::string> { return {"MIRELA"}; }, "12\n",
       [](pid_t pid, const fs::path&, const fs::path&) { return WaitsForInput(pid); }, false},
  };
}

std::vector<std::string> EnvironmentFor(const std::string& output) {
  return {"TALVEN_PRINTER=pdf:" + output, "TALVEN_FONTS=" TALVEN_SOURCE_DIR "/data/fonts.map",
          "TALVEN_DRIVE_B=.", "LANG=C.UTF-8"};
}

// A folder for the writer's files beside a folder that talven-dir lists.
struct Place {
  Place() {
    fs::create_directory(root.path() / "work");
    fs::create_directory(root.path() / "listed");
  }
  // As /proc shows them.
  fs::path dir() const { return fs::canonical(root.path() / "work"); }
  fs::path listed() const { return fs::canonical(root.path() / "listed"); }
  ScopedTempDir root;
  ScopedTempDir io;
};

// Prepares `place` for `writer`, its output a link to the file "kept" (mode 0600, "old");
// returns what the folder then holds.
std::vector<std::string> LinkTheOutputToAKeptFile(const Writer& writer, const Place& place) {
  writer.prepare(place.dir(), place.listed());
  std::ofstream(place.dir() / "kept") << "old";
  chmod((place.dir() / "kept").c_str(), 0600);
  fs::create_symlink("kept", place.dir() / writer.output);
  return Entries(place.dir());
}

TEST(SavedFiles, ALinkStaysALinkAndTheFileKeepsItsMode) {
  const mode_t previous = umask(022);
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(writer.what);
    Place place;
    const std::vector<std::string> before = LinkTheOutputToAKeptFile(writer, place);

    Started run(writer.command(writer.output), EnvironmentFor(writer.output), place.dir(),
                place.io);
    run.Send(writer.answers);
    ASSERT_EQ(run.Wait(), 0) << place.io.ReadFile("err");
    EXPECT_TRUE(fs::is_symlink(place.dir() / writer.output));
    const std::string kept = ReadAll(place.dir() / "kept");
    EXPECT_NE(kept.find(writer.complete), std::string::npos) << kept.substr(0, 40);
    EXPECT_EQ(ModeOf(place.dir() / "kept"), 0600u);
    EXPECT_EQ(Entries(place.dir()), before);

    // A new file gets the mode the umask leaves.
    fs::remove(place.dir() / writer.output);
    Started fresh(writer.command(writer.output), EnvironmentFor(writer.output), place.dir(),
                  place.io);
    fresh.Send(writer.answers);
    ASSERT_EQ(fresh.Wait(), 0) << place.io.ReadFile("err");
    EXPECT_FALSE(fs::is_symlink(place.dir() / writer.output));
    EXPECT_EQ(ModeOf(place.dir() / writer.output), 0644u);
  }
  umask(previous);
}

TEST(SavedFiles, AStopWhileWritingLeavesNothingBehind) {
  for (const Writer& writer : Writers()) {
    for (const int signal_number : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(writer.what) + ", signal " + std::to_string(signal_number));
      Place place;
      const std::vector<std::string> before = LinkTheOutputToAKeptFile(writer, place);

      Started run(writer.long_command(writer.output), EnvironmentFor(writer.output), place.dir(),
                  place.io);
      run.Send(writer.first_answers);
      const bool caught =
          run.WaitFor([&](pid_t pid) { return writer.moment(pid, place.dir(), place.listed()); });
      if (writer.stop_ends_at_once) {
        ASSERT_TRUE(caught) << "the writing was not seen";
      }
      kill(run.pid(), signal_number);
      const int status = run.Wait();
      const std::string kept = ReadAll(place.dir() / "kept");
      if (writer.stop_ends_at_once) {
        EXPECT_EQ(status, 128 + signal_number) << place.io.ReadFile("err");
        EXPECT_EQ(kept, "old");
      } else {
        EXPECT_TRUE(kept == "old" || kept.find(writer.complete) != std::string::npos)
            << kept.substr(0, 40);
      }
      EXPECT_TRUE(fs::is_symlink(place.dir() / writer.output));
      EXPECT_EQ(ModeOf(place.dir() / "kept"), 0600u);
      EXPECT_EQ(Entries(place.dir()), before);
    }
  }
}

}  // namespace
}  // namespace talven::testing
