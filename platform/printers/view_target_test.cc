// The view: printer in a real terminal: tmux runs the built programs in a pseudo-terminal and
// shows what it displays.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "testing/program_harness.h"

namespace talven::printers {
namespace {

using testing::ScopedTempDir;

const std::string kBin = TALVEN_BIN_DIR;

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

// A tmux server of its own with one 80x25 window running a shell in `dir`.
class Tmux {
 public:
  explicit Tmux(const ScopedTempDir& dir) : socket_((dir.path() / ".tmux").string()) {
    Run("-f /dev/null new-session -d -x 80 -y 25 -c '" + dir.path().string() +
        "' \"env -i PATH=/usr/bin:/bin TERM=screen LANG=C.UTF-8 PS1='$ ' sh\"");
  }
  ~Tmux() { Run("kill-server"); }
  std::string Run(const std::string& arguments) const {
    return Output("tmux -S '" + socket_ + "' " + arguments + " 2>&1");
  }
  void Type(const std::string& line) const { Run("send-keys -l '" + line + "'"); }
  std::string Screen() const { return Run("capture-pane -p"); }
  /// Waits (up to 5 s) until the screen shows `text`; the screen then.
  std::string WaitFor(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string screen;
    do {
      screen = Screen();
      if (screen.find(text) != std::string::npos) return screen;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << "never shown: " << text << "\nscreen:\n" << screen;
    return screen;
  }

 private:
  std::string socket_;
};

// The screen at the end of MIRELA's run, printing to `printer`; with view: the page is shown,
// and a key taken, before the end.
std::string MirelaLastScreen(const std::string& printer, bool view) {
  ScopedTempDir dir;
  // Every font the ruler selects is in the map, so the run ends without a note.
  dir.WriteFile("fonts.map",
                "5 proportional 14 0 DejaVu Serif\n12 proportional 14 0 DejaVu Sans\n");
  dir.WriteFile("run.sh", "TALVEN_FONTS=fonts.map TALVEN_PRINTER=" + printer + " " + kBin +
                              "/MIRELA\necho status=$?\n");
  Tmux tmux(dir);
  tmux.Type("sh run.sh");
  tmux.Run("send-keys Enter");
  tmux.WaitFor("SOFT FONT ?");
  tmux.Type("12");
  tmux.Run("send-keys Enter");
  tmux.WaitFor("SOFT FONT ?");  // the font to leave in the printer
  tmux.Type("5");
  tmux.Run("send-keys Enter");
  if (view) {
    const std::string shown = tmux.WaitFor("page 1 of 1: any key to end");
    EXPECT_NE(shown.find("view: page 1 as it would print"), std::string::npos) << shown;
    tmux.Run("send-keys Space");
  }
  // The screen up to the run's status line: the shell's prompt may or may not follow it yet.
  const std::string screen = tmux.WaitFor("status=");
  const size_t status = screen.find("status=");
  const size_t end = screen.find('\n', status);
  return screen.substr(0, end == std::string::npos ? screen.size() : end + 1);
}

// The page is shown, and after the key the program's last screen is back cell for cell, as a
// run that prints leaves it.
TEST(ViewTargetTest, ShowsThePageThenPutsTheLastScreenBack) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string printed = MirelaLastScreen("out.prn", false);
  EXPECT_EQ(MirelaLastScreen("view:", true), printed);
}

// Without a terminal on standard output view: says so before the dialogue starts.
TEST(ViewTargetTest, WithoutATerminalItSaysSoAtTheStart) {
  ScopedTempDir dir;
  const std::string out =
      Output("cd '" + dir.path().string() + "' && TALVEN_PRINTER=view: " + kBin +
             "/MIRELA </dev/null 2>err.txt; echo status=$?");
  EXPECT_EQ(out, "status=2\n");
  EXPECT_EQ(
      dir.ReadFile("err.txt"),
      "MIRELA: TALVEN_PRINTER=view:: the standard output is not a terminal, where view: shows the "
      "pages\n");
  const std::string more = Output("cd '" + dir.path().string() + "' && TALVEN_PRINTER=view:x " +
                                  kBin + "/MIRELA </dev/null 2>&1; echo status=$?");
  EXPECT_EQ(more, "MIRELA: TALVEN_PRINTER=view:x: view: takes nothing after the colon\nstatus=2\n");
}

}  // namespace
}  // namespace talven::printers
