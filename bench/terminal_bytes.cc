// How many bytes the terminal front end sends: a built program on a pseudo-terminal of 80x25
// that this program plays the terminal for. A measurement, not a test.
//
//   talven_terminal_bytes [BIN_DIR]
//
// prints the bytes per TARRIN cycle (a command from the list: the screen is cleared and the
// same help text drawn again), per pasted character, and per screen clear (VELDRA5's clear
// for its second screen; and on the renderer alone). BIN_DIR (default: the build's bin) may hold
// programs of another build, to compare.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/screen.h"
#include "platform/terminal/terminal_renderer.h"

namespace talven {
namespace {

namespace fs = std::filesystem;

class PtyProgram {
 public:
  PtyProgram(const std::string& path, const fs::path& dir) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
      char term[] = "TERM=xterm";
      char lang[] = "LANG=C.UTF-8";
      char printer[] = "TALVEN_PRINTER=out.prn";
      char* env[] = {term, lang, printer, nullptr};
      execve(path.c_str(), argv, env);
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return pid_ > 0; }
  void Type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) < 0) std::perror("write");
  }
  /// Reads until `text` has come and then nothing for 100 ms; the bytes read. Answers the
  /// question for the cursor position as a terminal does.
  std::string ReadUntilQuiet(const std::string& text) {
    std::string bytes;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      int ready = poll(&p, 1, 100);
      if (ready > 0) {
        char buffer[65536];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        if (bytes.find("\x1b[6n") != std::string::npos && !answered_) {
          answered_ = true;
          Type("\x1b[1;1R");
        }
        continue;
      }
      if (bytes.find(text) != std::string::npos || std::chrono::steady_clock::now() > deadline) {
        // Nothing more for a while after the text came.
        break;
      }
    }
    return bytes;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool answered_ = false;
};

constexpr const char* kPrompt = "WHAT IS THE NUMBER OF THE COMMAND";

// Display events wired to a renderer, as the terminal front end wires them.
class Rendered : public Display {
 public:
  Rendered() : renderer({}), screen(0, this) {}
  void LineEnd(bool scrolled) override {
    if (scrolled) renderer.Scrolled();
  }
  void Clear() override { renderer.Cleared(); }
  terminal::TerminalRenderer renderer;
  Screen screen;
};

double BytesPerClear() {
  // A full screen of text, cleared, and one short line written: what it takes to show that.
  Rendered t;
  for (int r = 0; r < 24; ++r) {
    t.screen.Write(std::string(70, static_cast<char>('A' + r)));
    t.screen.LineEnd();
  }
  t.renderer.Render(t.screen);
  t.screen.Clear();
  t.screen.Write("WHAT NUMBER ? ");
  return static_cast<double>(t.renderer.Render(t.screen).size());
}

int Run(const std::string& bin_dir) {
  fs::path dir = fs::temp_directory_path() / ("talven-terminal-bytes-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "MERLOX", std::ios::binary) << "&l6D\r\n(s10H\r\n&k2S\r\n";

  constexpr int kCycles = 20;
  constexpr int kPasted = 200;
  double per_cycle = 0;
  double per_pasted = 0;
  {
    PtyProgram tarrin(bin_dir + "/TARRIN", dir);
    if (!tarrin.ok()) return 1;
    tarrin.ReadUntilQuiet(kPrompt);
    size_t total = 0;
    for (int i = 0; i < kCycles; ++i) {
      // Typed as a person types: the number, and Enter after it has been echoed.
      tarrin.Type("1");
      total += tarrin.ReadUntilQuiet("").size();
      tarrin.Type("\r");
      total += tarrin.ReadUntilQuiet(kPrompt).size();
    }
    per_cycle = static_cast<double>(total) / kCycles;
    tarrin.Type(std::string(kPasted, '7'));
    per_pasted = static_cast<double>(tarrin.ReadUntilQuiet("7777").size()) / kPasted;
  }
  double per_clear = 0;
  {
    // VELDRA5's first answer: the screen is cleared for four short lines and a question.
    std::ofstream(dir / "FNUM", std::ios::binary) << "\"5\"\r\n\"0\"\r\n";
    PtyProgram veldra5(bin_dir + "/VELDRA5", dir);
    if (!veldra5.ok()) return 1;
    veldra5.ReadUntilQuiet("enter a Q to quit.");
    veldra5.Type("\r");
    per_clear = static_cast<double>(veldra5.ReadUntilQuiet("Which ?").size());
  }
  fs::remove_all(dir);
  std::printf("bytes per TARRIN cycle:    %8.1f\n", per_cycle);
  std::printf("bytes per pasted character: %7.2f\n", per_pasted);
  std::printf("bytes per screen clear:    %8.1f  (VELDRA5: clear, 4 lines and a question)\n",
              per_clear);
  std::printf(
      "bytes per screen clear:    %8.1f  (renderer of this build: a full screen cleared "
      "for one line)\n",
      BytesPerClear());
  return 0;
}

}  // namespace
}  // namespace talven

int main(int argc, char** argv) { return talven::Run(argc > 1 ? argv[1] : TALVEN_BIN_DIR); }
