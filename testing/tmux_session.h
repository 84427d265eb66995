// Test support for the end-to-end tests in a terminal: a tmux server of its own runs one
// interactive shell with job control in a pseudo-terminal, and shows what the terminal displays.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/process_state.h"
#include "testing/program_harness.h"

namespace talven::testing {

/// The standard output of a shell command.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

/// True when tmux and bash, which a `TmuxSession` runs, are installed.
inline bool HaveTmuxAndBash() {
  return std::system("tmux -V >/dev/null 2>&1 && bash --version >/dev/null 2>&1") == 0;
}

/// How often `text` occurs in `screen`.
inline int Occurrences(const std::string& screen, const std::string& text) {
  int count = 0;
  for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) {
    ++count;
  }
  return count;
}

/// The state letter of the process `pid` (a number in text), as `testing::ProcessState` reads it.
inline std::string ProcessState(const std::string& pid) {
  return ProcessState(std::atoi(pid.c_str()));
}

/// A bash with job control in a tmux window of `width` x `height`, in `dir`, with the C.UTF-8
/// locale and TERM=screen; the server is killed at the end. The shell does no line editing of
/// its own, so that it leaves the terminal's settings as it finds them.
class TmuxSession {
 public:
  TmuxSession(const ScopedTempDir& dir, int width = 80, int height = 25)
      : dir_(dir), socket_((dir.path() / ".tmux").string()) {
    Tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " +
         std::to_string(height) + " -c '" + dir.path().string() +
         "' \"env -i PATH=/usr/bin:/bin TERM=screen LANG=C.UTF-8 PS1='$ ' bash --norc "
         "--noprofile --noediting -i\"");
    WaitFor("$");  // the prompt (the screen loses its trailing blank)
  }
  ~TmuxSession() { Tmux("kill-server"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string Tmux(const std::string& arguments) const {
    return CommandOutput("tmux -S '" + socket_ + "' " + arguments + " 2>&1");
  }
  /// Types a shell command line and Enter.
  void Command(const std::string& line) const {
    Type(line);
    Keys("Enter");
  }
  /// Types `text` as it stands.
  void Type(const std::string& text) const {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    Keys("-l " + quoted + "'");
  }
  void Keys(const std::string& keys) const { Tmux("send-keys " + keys); }
  std::string Screen() const { return Tmux("capture-pane -p"); }
  /// The screen and the lines scrolled off above it.
  std::string History() const { return Tmux("capture-pane -p -S -"); }
  /// The screen with its colour codes.
  std::string ScreenWithColours() const { return Tmux("capture-pane -p -e"); }
  void Resize(int width, int height) const {
    Tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
  }
  /// The pseudo-terminal's path.
  std::string Tty() const {
    std::string tty = Tmux("display -p '#{pane_tty}'");
    return tty.substr(0, tty.find('\n'));
  }
  /// The terminal's settings, as `stty -g` gives them.
  std::string Settings() const { return CommandOutput("stty -g -F " + Tty()); }

  /// Waits until the screen shows `text`; the screen then.
  std::string WaitFor(const std::string& text) const {
    std::string screen;
    if (!WaitUntil([&] {
          screen = Screen();
          return screen.find(text) != std::string::npos;
        })) {
      ADD_FAILURE() << "never shown: " << text << "\nscreen:\n" << screen;
    }
    return screen;
  }

  /// Starts `program` as the shell's foreground job, printing to `printer`, with the
  /// environment `settings` added; the terminal's settings are saved in the file "before" first.
  /// Returns the program's process id, once it has started.
  std::string Start(const std::string& program, const std::string& printer = "out.prn",
                    const std::string& settings = "") const {
    Command("stty -g > before");
    Command("sh -c 'echo $$ > pid; exec env " + settings + " TALVEN_PRINTER=" + printer + " " +
            ProgramDir() + "/" + program + "'");
    std::string pid;
    EXPECT_TRUE(WaitUntil([&] {
      pid = dir_.ReadFile("pid");
      return pid.ends_with("\n");
    }));
    return pid.substr(0, pid.find('\n'));
  }
  /// After the program has ended: shows its exit status ("status=N") and saves the terminal's
  /// settings in the file "after"; the screen once the shell is done.
  std::string Status() const {
    Command("echo status=$?; stty -g > after; echo ended.\"\"");
    return WaitFor("\nended.\n");
  }

 private:
  const ScopedTempDir& dir_;
  std::string socket_;
};

/// A FIFO as the printer, with a reader that holds it open and never reads: once its small
/// buffer is full, the printer takes no more bytes.
class StalledFifo {
 public:
  static constexpr int kBufferSize = 4096;

  explicit StalledFifo(const testing::ScopedTempDir& dir)
      : path_((dir.path() / "printer").string()) {
    if (mkfifo(path_.c_str(), 0600) != 0) return;
    reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader_ >= 0) fcntl(reader_, F_SETPIPE_SZ, kBufferSize);
  }
  ~StalledFifo() {
    if (reader_ >= 0) close(reader_);
  }
  StalledFifo(const StalledFifo&) = delete;
  StalledFifo& operator=(const StalledFifo&) = delete;
  bool ok() const { return reader_ >= 0; }
  const std::string& path() const { return path_; }
  /// True once the buffer is full, up to less than a printer line: the program waits for the
  /// printer.
  bool Full() const {
    int queued = 0;
    return ioctl(reader_, FIONREAD, &queued) == 0 && queued > kBufferSize - 80;
  }

 private:
  std::string path_;
  int reader_ = -1;
};

}  // namespace talven::testing
