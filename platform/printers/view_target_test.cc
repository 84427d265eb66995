// The view: printer in a real terminal: tmux runs the built programs in a pseudo-terminal and
// shows what it displays.
#include <gtest/gtest.h>

#include <string>

#include "testing/program_harness.h"
#include "testing/tmux_session.h"

namespace talven::printers {
namespace {

using testing::CommandOutput;
using testing::ProgramDir;
using testing::ScopedTempDir;
using testing::TmuxSession;

// The screen at the end of MIRELA's run, printing to `printer`; with view: the page is shown,
// and a key taken, before the end.
std::string MirelaLastScreen(const std::string& printer, bool view) {
  ScopedTempDir dir;
  // Every font the ruler selects is in the map, so the run ends without a note.
  dir.WriteFile("fonts.map",
                "5 proportional 14 0 DejaVu Serif\n12 proportional 14 0 DejaVu Sans\n");
  dir.WriteFile("run.sh", "TALVEN_FONTS=fonts.map TALVEN_PRINTER=" + printer + " " + ProgramDir() +
                              "/MIRELA\necho status=$?\n");
  TmuxSession tmux(dir);
  tmux.Command("sh run.sh");
  tmux.WaitFor("SOFT FONT ?");
  tmux.Command("12");
  tmux.WaitFor("SOFT FONT ?");  // the font to leave in the printer
  tmux.Command("5");
  if (view) {
    const std::string shown = tmux.WaitFor("page 1 of 1: any key to end");
    EXPECT_NE(shown.find("view: page 1 as it would print"), std::string::npos) << shown;
    tmux.Keys("Space");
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
  if (!testing::HaveTmuxAndBash()) GTEST_SKIP() << "tmux or bash is not installed";
  const std::string printed = MirelaLastScreen("out.prn", false);
  EXPECT_EQ(MirelaLastScreen("view:", true), printed);
}

// Without a terminal on standard output view: says so before the dialogue starts.
TEST(ViewTargetTest, WithoutATerminalItSaysSoAtTheStart) {
  ScopedTempDir dir;
  const std::string out =
      CommandOutput("cd '" + dir.path().string() + "' && TALVEN_PRINTER=view: " + ProgramDir() +
                    "/MIRELA </dev/null 2>err.txt; echo status=$?");
  EXPECT_EQ(out, "status=2\n");
  EXPECT_EQ(
      dir.ReadFile("err.txt"),
      "MIRELA: TALVEN_PRINTER=view:: the standard output is not a terminal, where view: shows the "
      "pages\n");
  const std::string more =
      CommandOutput("cd '" + dir.path().string() + "' && TALVEN_PRINTER=view:x " + ProgramDir() +
                    "/MIRELA </dev/null 2>&1; echo status=$?");
  EXPECT_EQ(more, "MIRELA: TALVEN_PRINTER=view:x: view: takes nothing after the colon\nstatus=2\n");
}

}  // namespace
}  // namespace talven::printers
