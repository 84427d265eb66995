// The built programs in a real terminal: tmux runs a shell in a pseudo-terminal of 80x25 and
// shows what the terminal displays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "testing/fakes.h"
#include "testing/process_state.h"
#include "testing/program_harness.h"
#include "testing/program_launcher.h"
#include "testing/tmux_session.h"

namespace talven::terminal {
namespace {

using testing::Hex;
using testing::ScopedTempDir;

bool HaveTmux() { return testing::HaveTmuxAndBash(); }

// A tmux server of its own with one shell window in the test's folder.
using Terminal = testing::TmuxSession;

const std::string kBin = TALVEN_BIN_DIR;

// Stops the program that RunLine started: with the keys `how` typed on the terminal, or with the
// signal named `how` sent to it.
void Stop(const Terminal& terminal, const ScopedTempDir& dir, const char* how, bool typed) {
  if (typed) {
    terminal.Keys(how);
    return;
  }
  std::system(("kill -" + std::string(how) + " $(cat '" + dir.path().string() + "/pid')").c_str());
}

// The program runs under the tmux server, not under the test: where Yama allows tracing only
// one's descendants, the test cannot see what the program waits for.
constexpr const char* kCallsUnseen = "/proc does not show the program's system calls to the test";

// The process id of the program that RunLine started (once it has started).
pid_t ProgramPid(const ScopedTempDir& dir) {
  pid_t pid = 0;
  testing::WaitUntil([&] { return (pid = std::atoi(dir.ReadFile("pid").c_str())) > 0; });
  return pid;
}

// Sends the keys `keys` (tmux send-keys arguments, `bytes` bytes in all) and waits until the
// program has read them and waits for keys again, with no wait for the rest of an Esc sequence.
bool SendAndWaitUntilRead(const Terminal& terminal, pid_t pid, const std::string& keys, int bytes) {
  const long long before = testing::BytesRead(pid);
  terminal.Keys(keys);
  return testing::WaitUntilWaitingForInput(pid, 0, before + bytes);
}

// The shell line that runs `program` (printing to `printer`) with the terminal settings saved
// before and after; the program's process id goes to the file pid, its exit status is shown,
// and "ended." once the shell is done. Ctrl-C and Ctrl-\ reach the whole foreground group: the
// script outlives them to show the status.
std::string RunLine(const ScopedTempDir& dir, const std::string& program,
                    const std::string& printer = "out.prn", const std::string& settings = "") {
  dir.WriteFile("run.sh", "trap : INT QUIT\nsh -c 'echo $$ > pid; exec env " + settings +
                              " TALVEN_PRINTER=" + printer + " " + kBin + "/" + program +
                              "'\necho status=$?\n");
  return "stty -g > before; sh run.sh; stty -g > after; echo ended.\"\"";
}

// Without tmux too: the program on a terminal of the test's own asks where the cursor is, takes
// the answer typed, prints it and gives the terminal back its scrolling and colours.
TEST(TerminalEndToEnd, Veldra3OnATerminalAsksForTheCursorAndPrintsTheAnswer) {
  ScopedTempDir dir;
  testing::StartedProgram program({.program = "VELDRA3",
                                   .directory = dir.path(),
                                   .environment = {"TERM=xterm", "TALVEN_PRINTER=out.prn"},
                                   .terminal = true});
  ASSERT_TRUE(program.WaitForOutput("\x1b[6n")) << ::testing::PrintToString(program.out());
  program.Type("\x1b[3;1R");
  ASSERT_TRUE(program.WaitForOutput("WHAT FONT NUMBER ?")) << program.out();
  ASSERT_TRUE(testing::WaitUntilWaitingForInput(program.pid()));
  program.Type("12\r");
  EXPECT_EQ(testing::StartedProgram::ExitStatus(program.Wait()), 0) << program.out();
  EXPECT_NE(program.out().find("printed, so that the problem can be found.\r\n\x1b[r\x1b[0m"),
            std::string::npos)
      << program.out();
  std::string printed = dir.ReadFile("out.prn");
  EXPECT_TRUE(printed.ends_with(Hex("1B 28 31 32 58 0D 0A 0C"))) << printed;
}

TEST(TerminalEndToEnd, Veldra3QuestionEditingAndTheNoticeLeftOnScreen) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScopedTempDir dir;
  Terminal terminal(dir);
  terminal.Command(RunLine(dir, "VELDRA3"));
  std::string screen = terminal.WaitFor("WHAT FONT NUMBER ?");
  EXPECT_EQ(screen.substr(0, screen.find("WHAT")),
            "\n\nYou must tell the program the number of the soft font you wish to use when\n"
            "this program is finished. If you don't, your printer will be using the\n"
            "default font when you leave this program.\n\n");
  terminal.Keys("AX BSpace B");
  terminal.WaitFor("WHAT FONT NUMBER ? AB\n");
  terminal.Keys("Escape");  // "12" below and no "AB" shows that the line was removed
  terminal.Type("7");
  terminal.Keys("Left");
  terminal.Type("12");
  terminal.WaitFor("WHAT FONT NUMBER ? 12\n");
  terminal.Keys("Enter");
  screen = terminal.WaitFor("\nended.\n");

  EXPECT_EQ(screen.substr(0, screen.find('\n')), std::string(31, ' ') + "VELDRA3");
  EXPECT_NE(screen.find("printed, so that the problem can be found.\nstatus=0\nended.\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after"));
  std::string printed = dir.ReadFile("out.prn");
  EXPECT_EQ(printed.substr(printed.size() - 8), Hex("1B 28 31 32 58 0D 0A 0C"));
}

// Another run's job on the printer file: the wait is a status over the screen's last line, the
// dialogue above it stays, and the status goes once the job has ended.
TEST(TerminalEndToEnd, AWaitForAnotherJobIsAStatusThatGoes) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScopedTempDir dir;
  dir.WriteFile("out.prn", "");
  int other_job = open((dir.path() / "out.prn").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(other_job, LOCK_EX), 0);
  Terminal terminal(dir);
  terminal.Command(RunLine(dir, "VELDRA3"));
  std::string question = terminal.WaitFor("WHAT FONT NUMBER ?");
  terminal.Type("5");
  terminal.Keys("Enter");
  std::string waiting = terminal.WaitFor("waiting for another program's print job");
  std::string last_line = waiting.substr(waiting.rfind('\n', waiting.size() - 2) + 1);
  EXPECT_TRUE(last_line.starts_with("out.prn: waiting for another program's print job")) << waiting;
  EXPECT_EQ(waiting.substr(0, waiting.find("WHAT FONT NUMBER ?")),
            question.substr(0, question.find("WHAT FONT NUMBER ?")));
  EXPECT_EQ(dir.ReadFile("out.prn"), "");
  close(other_job);
  std::string screen = terminal.WaitFor("\nended.\n");
  EXPECT_EQ(screen.find("waiting for another"), std::string::npos) << screen;
  EXPECT_NE(screen.find("status=0\n"), std::string::npos) << screen;
  EXPECT_TRUE(dir.ReadFile("out.prn").ends_with("\f")) << dir.ReadFile("out.prn").size();
}

TEST(TerminalEndToEnd, Veldra5PrintsALabelOfTheListing) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScopedTempDir dir;
  dir.WriteFile("FNUM", "\"5\"\r\n\"0\"\r\n");
  dir.WriteFile("KWF",
                "\r\n Volume in drive B has no label\r\n Directory of  B:\\\r\n\r\n"
                "README   TXT      1024  1-02-90  12:00p\r\n"
                "GAME     EXE     25307  3-17-87  12:00p\r\n");
  Terminal terminal(dir);
  terminal.Command(RunLine(dir, "VELDRA5"));
  terminal.WaitFor("number 0. If you want to change these enter a Y.");
  // The fonts as they are, a one-line title without moves, the files in the listing's order.
  for (const char* answer : {"", "1", "3", "", "DISK ONE"}) {
    terminal.Type(answer);
    terminal.Keys("Enter");
  }
  std::string screen = terminal.WaitFor("WHICH OPTION DO YOU WISH ?");
  EXPECT_NE(screen.find("2. Print all files in alphabetical order (maximum of 40)."),
            std::string::npos)
      << screen;
  terminal.Type("2");
  terminal.Keys("Enter");
  terminal.WaitFor("WHAT ENTRY ?");  // the repeat question
  terminal.Keys("Enter");
  terminal.WaitFor("If you want to change these enter a Y.");
  terminal.Type("q");
  terminal.Keys("Enter");
  screen = terminal.WaitFor("\nended.\n");
  EXPECT_EQ(screen.substr(0, screen.find('\n')), std::string(31, ' ') + "VELDRA5");
  EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after"));
  std::string printed = dir.ReadFile("out.prn");
  EXPECT_NE(printed.find("DISK ONE"), std::string::npos);
  EXPECT_NE(printed.find("README   TXT"), std::string::npos);
  EXPECT_NE(printed.find("GAME     EXE"), std::string::npos);
}

TEST(TerminalEndToEnd, FirstOutputFollowsWhatTheTerminalShows) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScopedTempDir dir;
  Terminal terminal(dir);
  terminal.Command("echo first line; " + RunLine(dir, "FONTPICK"));
  terminal.WaitFor("WHAT NUMBER ?");
  terminal.Type("9");
  terminal.Keys("Enter");
  std::string screen = terminal.WaitFor("\nended.\n");
  EXPECT_NE(screen.find("first line\nENTER THE NUMBER OF THE FONT YOU WANT TO PRINT NEXT.\n"
                        "WHAT NUMBER ? 9\nstatus=0\nended.\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after"));
}

TEST(TerminalEndToEnd, SignalsAtAnEntryRestoreTheTerminal) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* how;  // a signal for kill, or keys to type
    bool typed;
    int status;
  };
  const Case cases[] = {
      {"TERM", false, 143}, {"HUP", false, 129}, {"QUIT", false, 131}, {"C-c", true, 130}};
  for (const Case& c : cases) {
    ScopedTempDir dir;
    Terminal terminal(dir);
    terminal.Command(RunLine(dir, "VELDRA3"));
    terminal.WaitFor("WHAT FONT NUMBER ?");
    terminal.Type("5");
    terminal.WaitFor("WHAT FONT NUMBER ? 5");
    Stop(terminal, dir, c.how, c.typed);
    std::string screen = terminal.WaitFor("status=" + std::to_string(c.status) + "\nended.\n");
    EXPECT_NE(screen.find("WHAT FONT NUMBER ? 5\n"), std::string::npos) << c.how << "\n" << screen;
    EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after")) << c.how;
    EXPECT_EQ(dir.ReadFile("out.prn"), "<missing>") << c.how;
  }
}

TEST(TerminalEndToEnd, AStoppedProgramGivesTheTerminalBackAndRedrawsWhenContinued) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScopedTempDir dir;
  Terminal terminal(dir);
  terminal.Command(RunLine(dir, "VELDRA3"));
  terminal.WaitFor("WHAT FONT NUMBER ?");
  terminal.Type("5");
  terminal.WaitFor("WHAT FONT NUMBER ? 5");
  const pid_t pid = ProgramPid(dir);

  kill(pid, SIGTSTP);
  ASSERT_TRUE(testing::WaitUntil([&] { return testing::ProcessState(pid) == "T"; }))
      << testing::ProcessState(pid);
  // While it is stopped the terminal has the shell's settings again.
  EXPECT_EQ(terminal.Settings(), dir.ReadFile("before"));

  terminal.Keys("-R");  // clear what the terminal shows, so that only a redraw can bring it back
  kill(pid, SIGCONT);
  terminal.WaitFor("WHAT FONT NUMBER ? 5");
  terminal.Keys("Enter");
  std::string screen = terminal.WaitFor("\nended.\n");
  EXPECT_NE(screen.find("status=0"), std::string::npos) << screen;
  EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after"));
  std::string printed = dir.ReadFile("out.prn");
  EXPECT_EQ(printed.substr(printed.size() - 7), Hex("1B 28 35 58 0D 0A 0C"));
}

TEST(TerminalEndToEnd, AStopDuringAPauseEndsTheProgramAtOnce) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* how;  // a signal for kill, or keys to type
    bool typed;
    int status;
  };
  for (const Case& c : {Case{"TERM", false, 143}, Case{"C-c", true, 130}}) {
    ScopedTempDir dir;
    Terminal terminal(dir);
    terminal.Command(RunLine(dir, "KOVIN2"));
    terminal.WaitFor("WHEN YOU ARE FINISHED WITH THIS PROGRAM ?");
    terminal.Type("12");
    terminal.Keys("Enter");
    terminal.WaitFor("WHICH NUMBER ?");
    terminal.Type("9");
    terminal.Keys("Enter");
    // The program beeps, shows its message and pauses for seconds: it is stopped in the pause,
    // a wait with a time-out that no key ends.
    terminal.WaitFor("the program will restart.");
    const pid_t pid = ProgramPid(dir);
    if (!testing::CanSeeCallsOf(pid)) GTEST_SKIP() << kCallsUnseen;
    const std::string keys = testing::DescriptorPath(pid, 0);
    ASSERT_TRUE(testing::WaitUntil([&] {
      std::optional<testing::BlockedWait> wait = testing::BlockedIn(pid);
      return wait && wait->timeout_ms > 0 && !wait->Has(keys);
    })) << "the program never paused";
    Stop(terminal, dir, c.how, c.typed);
    std::string screen = terminal.WaitFor("status=" + std::to_string(c.status) + "\nended.\n");
    // The message stays; below it only what the shell says.
    EXPECT_NE(screen.find("you have), then the program will restart.\n"), std::string::npos)
        << c.how << "\n"
        << screen;
    EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after")) << c.how;
  }
}

// A pseudo-terminal as a printer device that takes no bytes: its output is stopped (XOFF).
class StalledDevice {
 public:
  StalledDevice() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    path_ = ptsname(master_);
    int slave = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    t.c_iflag |= IXON;
    tcsetattr(slave, TCSANOW, &t);
    close(slave);
    char stop = 0x13;
    if (write(master_, &stop, 1) != 1) path_.clear();
  }
  ~StalledDevice() {
    if (master_ >= 0) close(master_);
  }
  const std::string& path() const { return path_; }

 private:
  int master_ = -1;
  std::string path_;
};

TEST(TerminalEndToEnd, CtrlCWhileThePrinterTakesNoBytesEndsTheProgramAtOnce) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  StalledDevice printer;
  ASSERT_FALSE(printer.path().empty());
  ScopedTempDir dir;
  Terminal terminal(dir);
  terminal.Command(RunLine(dir, "VELDRA3", printer.path()));
  terminal.WaitFor("WHAT FONT NUMBER ?");
  terminal.Keys("Enter");
  // The printer wait has begun: the program waits for room to write on the printer.
  const pid_t pid = ProgramPid(dir);
  if (!testing::CanSeeCallsOf(pid)) GTEST_SKIP() << kCallsUnseen;
  ASSERT_TRUE(testing::WaitUntil([&] {
    std::optional<testing::BlockedWait> wait = testing::BlockedIn(pid);
    return wait && wait->Has(printer.path(), true);
  })) << "the program never waited for the printer";
  terminal.Keys("C-c");
  // Well before the printer's time-out (Error 24 after 10 s).
  std::string screen = terminal.WaitFor("status=130\nended.\n");
  EXPECT_EQ(screen.find("Error"), std::string::npos) << screen;
  EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after"));
}

TEST(TerminalEndToEnd, ATooSmallTerminalAsksToBeEnlargedAndKeepsTheKeys) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScopedTempDir dir;
  Terminal terminal(dir);
  terminal.Command(RunLine(dir, "VELDRA3"));
  terminal.WaitFor("WHAT FONT NUMBER ?");
  terminal.Resize(60, 20);
  terminal.WaitFor("This window has 60 columns and 20 lines; the program needs");
  // Typed while the dialogue cannot be seen: read, and kept for when it can.
  const pid_t pid = ProgramPid(dir);
  if (!testing::CanSeeCallsOf(pid)) GTEST_SKIP() << kCallsUnseen;
  ASSERT_TRUE(testing::WaitUntilWaitingForInput(pid));
  ASSERT_TRUE(SendAndWaitUntilRead(terminal, pid, "-l 9", 1));
  ASSERT_TRUE(SendAndWaitUntilRead(terminal, pid, "Enter", 1));
  EXPECT_NE(terminal.Screen().find("Enlarge the window"), std::string::npos);
  terminal.Resize(80, 25);
  std::string screen = terminal.WaitFor("\nended.\n");
  EXPECT_NE(screen.find("\nLICENSE that comes with the programs.\n"), std::string::npos) << screen;
  EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after"));
  std::string printed = dir.ReadFile("out.prn");
  EXPECT_EQ(printed.substr(printed.size() - 7), Hex("1B 28 39 58 0D 0A 0C"));
}

TEST(TerminalEndToEnd, KeysThatAreNotCharactersNeverTypeAny) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScopedTempDir dir;
  Terminal terminal(dir);
  terminal.Command(RunLine(dir, "VELDRA3"));
  terminal.WaitFor("WHAT FONT NUMBER ?");
  terminal.Type("AB");
  terminal.Keys("M-x");  // Alt+x: ESC and x in one write, an ignored key
  terminal.Type("C");
  terminal.WaitFor("WHAT FONT NUMBER ? ABC\n");
  const pid_t pid = ProgramPid(dir);
  if (!testing::CanSeeCallsOf(pid)) GTEST_SKIP() << kCallsUnseen;
  ASSERT_TRUE(SendAndWaitUntilRead(terminal, pid, "-H 1b 5b 5b 41", 4));  // F1 of the console
  // Tails after the Esc wait is over: Esc (or a dropped sequence), then the tail is typed.
  ASSERT_TRUE(SendAndWaitUntilRead(terminal, pid, "-H 1b", 1));
  terminal.Type("[D");
  terminal.Type("D");
  terminal.WaitFor("WHAT FONT NUMBER ? [DD\n");
  ASSERT_TRUE(SendAndWaitUntilRead(terminal, pid, "-H 1b 5b", 2));
  terminal.Type("15~");
  terminal.Type("\u00e9");  // a character the entry cannot take: ignored
  terminal.Type("E");
  terminal.WaitFor("WHAT FONT NUMBER ? [DD15~E\n");
  terminal.Keys("Enter");
  terminal.WaitFor("\nended.\n");
  std::string printed = dir.ReadFile("out.prn");
  EXPECT_EQ(printed.substr(printed.size() - 13), Hex("1B 28 5B 44 44 31 35 7E 45 58 0D 0A 0C"));
}

TEST(TerminalEndToEnd, ADumbTerminalEchoesEachKeyOnce) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  for (const char* term : {"TERM=dumb", "-u TERM"}) {
    ScopedTempDir dir;
    dir.WriteFile("FNUM", "\"5\"\r\n\"0\"\r\n");
    Terminal terminal(dir);
    terminal.Command(RunLine(dir, "VELDRA5", "out.prn", term));
    terminal.WaitFor("key to continue or enter a Q to quit.");
    terminal.Keys("Enter");
    terminal.WaitFor("Which ?");
    terminal.Type("1X");
    terminal.Keys("BSpace");
    terminal.Keys("Enter");
    // The program's echo and rub-out only, once: "1X", X rubbed out, then the line end.
    std::string screen = terminal.WaitFor("WHICH ONE ?");
    EXPECT_NE(screen.find("Which ? 1\n"), std::string::npos) << term << "\n" << screen;
    EXPECT_EQ(screen.find("Which ? 1\n1"), std::string::npos) << term << "\n" << screen;
    terminal.Keys("C-c");
    terminal.WaitFor("status=130\nended.\n");
    EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after")) << term;
  }
}

TEST(TerminalEndToEnd, ATerminalThatIsNotUtf8GetsItsOwnCharacters) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScopedTempDir dir;
  dir.WriteFile("FNUM", "\"\x82\x90\"\r\n\"\xb0\"\r\n");  // e and E with accents, a shade
  Terminal terminal(dir);
  terminal.Command(RunLine(dir, "VELDRA5", "out.prn", "LC_ALL=C"));
  std::string screen = terminal.WaitFor("If you want to change these enter a Y.");
  // ASCII look-alikes where the character set has no such glyph.
  EXPECT_NE(screen.find("top of your label is number eE."), std::string::npos) << screen;
  EXPECT_NE(screen.find("number .. If you want"), std::string::npos) << screen;
  terminal.Type("q");
  terminal.Keys("Enter");
  terminal.WaitFor("\nended.\n");
}

TEST(TerminalEndToEnd, ErrorReportRestoresTheTerminal) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScopedTempDir dir;
  Terminal terminal(dir);
  // /dev/full takes no byte: the printer is out of paper.
  terminal.Command(RunLine(dir, "VELDRA3", "/dev/full"));
  terminal.WaitFor("WHAT FONT NUMBER ?");
  terminal.Keys("Enter");
  std::string screen = terminal.WaitFor("\nended.\n");
  EXPECT_NE(screen.find("WHAT FONT NUMBER ?\n\nError 27  at pgm-ctr: 28\nstatus=1\nended.\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after"));
}

}  // namespace
}  // namespace talven::terminal
