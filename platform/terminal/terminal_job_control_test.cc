// Stops, continues and resizes of a built program in a real terminal (tmux, bash with job
// control): the terminal is the shell's while the program is stopped, and the program's again,
// its whole screen drawn afresh, as soon as it goes on, wherever it waits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/fakes.h"
#include "testing/program_harness.h"
#include "testing/tmux_session.h"

namespace talven::terminal {
namespace {

using testing::CommandOutput;
using testing::HaveTmuxAndBash;
using testing::Occurrences;
using testing::ProcessState;
using testing::ProgramDir;
using testing::StalledFifo;
using testing::TmuxSession;
using testing::WaitUntil;

using testing::Hex;
using testing::ScopedTempDir;

void Kill(const std::string& signal, const std::string& pid) {
  ASSERT_EQ(std::system(("kill -" + signal + " " + pid).c_str()), 0);
}

// The program stopped at a question by the suspend key or by a signal it cannot catch, the
// shell's `fg`: the program takes the terminal again (raw mode, the answer typed on), and draws
// its screen over what the shell wrote meanwhile.
TEST(TerminalJobControl, AfterAnyStopTheProgramTakesTheTerminalAgain) {
  if (!HaveTmuxAndBash()) GTEST_SKIP() << "tmux or bash is not installed";
  struct Case {
    const char* how;  // keys typed, or a signal sent with kill
    bool typed;
    bool restored_while_stopped;  // the program could give the terminal back itself
  };
  const Case cases[] = {{"C-z", true, true}, {"STOP", false, false}, {"TTIN", false, false}};
  for (const Case& c : cases) {
    ScopedTempDir dir;
    TmuxSession terminal(dir);
    std::string pid = terminal.Start("VELDRA3");
    terminal.WaitFor("WHAT FONT NUMBER ?");
    terminal.Type("5");
    terminal.WaitFor("WHAT FONT NUMBER ? 5");
    if (c.typed) {
      terminal.Keys(c.how);
    } else {
      Kill(c.how, pid);
    }
    EXPECT_TRUE(WaitUntil([&] { return ProcessState(pid) == "T"; })) << c.how;
    terminal.WaitFor("Stopped");
    if (c.restored_while_stopped) {
      EXPECT_EQ(terminal.Settings(), dir.ReadFile("before")) << c.how;
    }

    terminal.Command("fg");
    // Drawn afresh: the shell's lines are gone, the question and the answer so far are back.
    EXPECT_TRUE(WaitUntil([&] {
      std::string screen = terminal.Screen();
      return screen.find("Stopped") == std::string::npos &&
             screen.find("WHAT FONT NUMBER ? 5") != std::string::npos;
    })) << c.how
        << "\n"
        << terminal.Screen();
    // Raw mode again: the key is the program's, echoed by it after the 5.
    EXPECT_NE(terminal.Settings(), dir.ReadFile("before")) << c.how;
    terminal.Type("6");
    terminal.WaitFor("WHAT FONT NUMBER ? 56\n");
    terminal.Keys("Enter");
    terminal.WaitFor("printed, so that the problem can be found.");
    std::string screen = terminal.Status();
    EXPECT_NE(screen.find("status=0\n"), std::string::npos) << c.how << "\n" << screen;
    EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after")) << c.how;
    std::string printed = dir.ReadFile("out.prn");
    EXPECT_TRUE(printed.ends_with(Hex("1B 28 35 36 58 0D 0A 0C"))) << c.how;
  }
}

// While the printer takes no bytes the program waits for it, not for a key: a continue and a
// resize are drawn at once all the same, the whole window cleared first.
TEST(TerminalJobControl, AStopOrAResizeWhileThePrinterTakesNoBytesIsDrawnAtOnce) {
  if (!HaveTmuxAndBash()) GTEST_SKIP() << "tmux or bash is not installed";
  ScopedTempDir dir;
  StalledFifo printer(dir);
  ASSERT_TRUE(printer.ok());
  TmuxSession terminal(dir);
  std::string pid = terminal.Start("MIRELA", printer.path());
  terminal.WaitFor("SOFT FONT ?");
  terminal.Command("12");
  terminal.WaitFor("WHAT FONT ?");
  terminal.Command("5");
  // Well before the printer's time-out (Error 24 after 10 s).
  ASSERT_TRUE(WaitUntil([&] { return printer.Full(); }));

  terminal.Keys("C-z");
  EXPECT_TRUE(WaitUntil([&] { return ProcessState(pid) == "T"; }));
  terminal.WaitFor("Stopped");
  EXPECT_EQ(terminal.Settings(), dir.ReadFile("before"));
  terminal.Command("fg");
  EXPECT_TRUE(WaitUntil([&] {
    std::string screen = terminal.Screen();
    return screen.find("Stopped") == std::string::npos &&
           screen.find("WHAT FONT ? 5\n") != std::string::npos;
  })) << terminal.Screen();
  EXPECT_NE(terminal.Settings(), dir.ReadFile("before"));

  terminal.Resize(60, 20);
  terminal.WaitFor("This window has 60 columns and 20 lines; the program needs");
  terminal.Resize(80, 25);
  EXPECT_TRUE(WaitUntil([&] {
    std::string screen = terminal.Screen();
    return screen.find("Enlarge") == std::string::npos &&
           screen.find("WHAT FONT ? 5\n") != std::string::npos;
  })) << terminal.Screen();
  EXPECT_TRUE(printer.Full());  // all that while in the printer's wait

  terminal.Keys("C-c");  // ends the printer's wait at once
  std::string screen = terminal.Status();
  EXPECT_NE(screen.find("status=130\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Error"), std::string::npos) << screen;
  EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after"));
}

// A window larger than the screen, shrunk to 80x25 and enlarged again: the terminal moves lines
// about as it pleases, and the program's full repaint leaves no stale copy anywhere.
TEST(TerminalJobControl, AResizeLeavesNoStaleCopyBesideOrBelowTheScreen) {
  if (!HaveTmuxAndBash()) GTEST_SKIP() << "tmux or bash is not installed";
  ScopedTempDir dir;
  dir.WriteFile("FNUM", "\"5\"\r\n\"0\"\r\n");
  TmuxSession terminal(dir, 200, 60);
  terminal.Command("seq 1 40");
  terminal.WaitFor("\n40\n");
  terminal.Start("VELDRA5");
  terminal.WaitFor("WHAT ENTRY ?");
  terminal.Resize(80, 25);
  EXPECT_TRUE(WaitUntil([&] { return Occurrences(terminal.Screen(), "WHAT ENTRY ?") == 1; }));
  terminal.Resize(200, 60);
  EXPECT_TRUE(WaitUntil([&] {
    std::string screen = terminal.Screen();
    return Occurrences(screen, "WHAT ENTRY ?") == 1 &&
           Occurrences(screen, "If you want to change these enter a Y.") == 1;
  })) << terminal.Screen();
  terminal.Type("q");
  terminal.Keys("Enter");
  std::string screen = terminal.Status();
  EXPECT_NE(screen.find("status=0\n"), std::string::npos) << screen;
}

// A terminal that knows no escape codes: after the suspend key and `fg`, the prompt and the part
// of the answer typed so far are written again, and the answer goes on.
TEST(TerminalJobControl, ADumbTerminalWritesThePromptAgainAfterAStop) {
  if (!HaveTmuxAndBash()) GTEST_SKIP() << "tmux or bash is not installed";
  ScopedTempDir dir;
  TmuxSession terminal(dir);
  std::string pid = terminal.Start("VELDRA3", "out.prn", "TERM=dumb");
  terminal.WaitFor("WHAT FONT NUMBER ?");
  terminal.Type("4");
  terminal.WaitFor("WHAT FONT NUMBER ? 4");
  terminal.Keys("C-z");
  EXPECT_TRUE(WaitUntil([&] { return ProcessState(pid) == "T"; }));
  terminal.WaitFor("Stopped");
  EXPECT_EQ(terminal.Settings(), dir.ReadFile("before"));
  terminal.Command("fg");
  EXPECT_TRUE(WaitUntil([&] {
    return Occurrences(terminal.Screen(), "WHAT FONT NUMBER ? 4") == 2;
  })) << terminal.Screen();
  terminal.Type("2");
  terminal.WaitFor("\nWHAT FONT NUMBER ? 42\n");
  terminal.Keys("Enter");
  terminal.WaitFor("printed, so that the problem can be found.");
  std::string screen = terminal.Status();
  EXPECT_NE(screen.find("status=0\n"), std::string::npos) << screen;
  EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after"));
  EXPECT_TRUE(dir.ReadFile("out.prn").ends_with(Hex("1B 28 34 32 58 0D 0A 0C")));
}

}  // namespace
}  // namespace talven::terminal
