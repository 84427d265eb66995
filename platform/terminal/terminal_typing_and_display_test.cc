// Typing after Esc, the terminal's own colours, the character set of a plain transcript on a
// terminal, and the start on a terminal that does not answer: built programs in a real terminal
// (tmux), and the front end on a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/terminal/terminal_front_end.h"
#include "platform/terminal/terminal_keys.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"
#include "testing/tmux_session.h"

namespace talven::terminal {
namespace {

using testing::CommandOutput;
using testing::HaveTmuxAndBash;
using testing::Occurrences;
using testing::ProgramDir;
using testing::TmuxSession;
using testing::WaitUntil;

using testing::Hex;
using testing::ScopedTempDir;

// Once the Esc wait has passed (the Esc key has cleared the line), what is typed next is typed as
// it stands, however much it looks like the rest of a key's code.
TEST(TerminalTyping, KeysAfterTheEscWaitAreTypedAsTheyStand) {
  if (!HaveTmuxAndBash()) GTEST_SKIP() << "tmux or bash is not installed";
  ScopedTempDir dir;
  TmuxSession terminal(dir);
  terminal.Start("VELDRA3");
  terminal.WaitFor("WHAT FONT NUMBER ?");
  std::string before;  // what the line holds
  for (std::string tail : {"[HELLO]", "[1]", "[A]", "OD", "[15~", "[BACKUP] DISK 1"}) {
    terminal.Type("OLD");
    terminal.WaitFor("WHAT FONT NUMBER ? " + before + "OLD\n");
    terminal.Keys("Escape");
    terminal.WaitFor("WHAT FONT NUMBER ?\n");
    terminal.Type(tail);
    terminal.WaitFor("WHAT FONT NUMBER ? " + tail + "\n");
    before = tail;
  }
  terminal.Keys("Enter");
  terminal.WaitFor("printed, so that the problem can be found.");
  std::string screen = terminal.Status();
  EXPECT_NE(screen.find("status=0\n"), std::string::npos) << screen;
  EXPECT_TRUE(dir.ReadFile("out.prn").ends_with("\x1b([BACKUP] DISK 1X\r\n\f"));
}

// Within the Esc wait the tail still joins the sequence: ESC, then "[D" is the Left arrow.
TEST(TerminalTyping, ATailWithinTheEscWaitIsPartOfTheKey) {
  if (!HaveTmuxAndBash()) GTEST_SKIP() << "tmux or bash is not installed";
  ScopedTempDir dir;
  TmuxSession terminal(dir);
  terminal.Start("VELDRA3", "out.prn", "ESCDELAY=5000");
  terminal.WaitFor("WHAT FONT NUMBER ?");
  terminal.Type("AB");
  terminal.WaitFor("WHAT FONT NUMBER ? AB\n");
  terminal.Keys("-H 1b");
  terminal.Type("[D");
  terminal.Type("C");
  terminal.WaitFor("WHAT FONT NUMBER ? AC\n");
  terminal.Keys("C-c");
  std::string screen = terminal.Status();
  EXPECT_NE(screen.find("status=130\n"), std::string::npos) << screen;
}

// A pseudo-terminal whose keys the test types.
class KeyTerminal {
 public:
  KeyTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
  }
  ~KeyTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  int slave() const { return slave_; }
  void Type(std::string_view bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// The keys taken so far: a character as itself, Left "<", Esc "~", anything else "?".
std::string Taken(TerminalKeys& keys) {
  std::string out;
  for (Key key; keys.Take(&key);) {
    out += key.kind == Key::Kind::kChar   ? static_cast<char>(key.code)
           : key.kind == Key::Kind::kLeft ? '<'
           : key.kind == Key::Kind::kEsc  ? '~'
                                          : '?';
  }
  return out;
}

// The Esc wait runs from the read of the ESC: a shorter wait for something else does not end it,
// bytes sent within it join the sequence even when they are read late, and bytes that come
// after it are typed.
TEST(TerminalTyping, TheEscWaitRunsFromTheEscAndEndsOnlyWithNothingToRead) {
  KeyTerminal terminal;
  ASSERT_GE(terminal.slave(), 0);
  {
    TerminalKeys keys(terminal.slave(), true, 1000);
    terminal.Type("\x1b");
    ASSERT_TRUE(keys.Read(-1));
    EXPECT_FALSE(keys.Read(5));  // a short wait, ended by its own time-out
    EXPECT_GT(keys.wait_ms(), 0);
    EXPECT_EQ(Taken(keys), "");
    terminal.Type("[D");
    ASSERT_TRUE(keys.Read(keys.wait_ms()));
    EXPECT_EQ(Taken(keys), "<");
  }
  {
    TerminalKeys keys(terminal.slave(), true, 20);
    terminal.Type("\x1b");
    ASSERT_TRUE(keys.Read(-1));
    terminal.Type("[D");  // in time, but the program reads it after the wait
    std::this_thread::sleep_for(std::chrono::milliseconds(keys.wait_ms() + 20));
    EXPECT_EQ(keys.wait_ms(), 0);
    ASSERT_TRUE(keys.Read(keys.wait_ms()));
    EXPECT_EQ(Taken(keys), "<");

    terminal.Type("\x1b");
    ASSERT_TRUE(keys.Read(-1));
    EXPECT_FALSE(keys.Read(keys.wait_ms()));  // nothing came: the Esc key
    EXPECT_EQ(Taken(keys), "~");
    terminal.Type("[D");
    ASSERT_TRUE(keys.Read(-1));
    EXPECT_EQ(Taken(keys), "[D");
  }
}

// NO_COLOR set and not empty keeps the terminal's own colours; else light grey on black.
TEST(TerminalDisplay, NoColorKeepsTheTerminalsColours) {
  if (!HaveTmuxAndBash()) GTEST_SKIP() << "tmux or bash is not installed";
  struct Case {
    const char* settings;
    bool coloured;
  };
  for (const Case& c : {Case{"NO_COLOR=1", false}, Case{"NO_COLOR=", true}, Case{"", true}}) {
    ScopedTempDir dir;
    TmuxSession terminal(dir);
    terminal.Start("VELDRA3", "out.prn", c.settings);
    terminal.WaitFor("WHAT FONT NUMBER ?");
    std::string screen = terminal.ScreenWithColours();
    EXPECT_EQ(screen.find("\x1b[37m") != std::string::npos, c.coloured) << c.settings;
    EXPECT_EQ(screen.find("\x1b[40m") != std::string::npos, c.coloured) << c.settings;
    terminal.Type("3");
    terminal.Keys("Enter");
    terminal.WaitFor("printed, so that the problem can be found.");
    EXPECT_NE(terminal.Status().find("status=0\n"), std::string::npos) << c.settings;
    EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after")) << c.settings;
  }
}

// A plain transcript on a terminal of another character set than UTF-8 (here LC_ALL=C) uses the
// same ASCII look-alikes as the escape-code display; in a file it stays UTF-8.
TEST(TerminalDisplay, APlainTranscriptOnATerminalUsesItsCharacterSet) {
  if (!HaveTmuxAndBash()) GTEST_SKIP() << "tmux or bash is not installed";
  struct Case {
    const char* program;
    const char* settings;
  };
  const Case cases[] = {{"VELDRA5", "TERM=dumb LC_ALL=C"}, {"VELDRA5 < answers", "LC_ALL=C"}};
  for (const Case& c : cases) {
    ScopedTempDir dir;
    dir.WriteFile("FNUM", "\"\x82\x90\"\r\n\"\xb0\"\r\n");  // e and E with accents, a shade
    dir.WriteFile("answers", "q\n");
    TmuxSession terminal(dir);
    terminal.Start(c.program, "out.prn", c.settings);
    if (c.program == std::string("VELDRA5")) {
      terminal.WaitFor("If you want to change these enter a Y.");
      terminal.Type("q");
      terminal.Keys("Enter");
    }
    EXPECT_NE(terminal.Status().find("status=0\n"), std::string::npos) << c.program;
    std::string shown = terminal.History();
    EXPECT_NE(shown.find("top of your label is number eE."), std::string::npos) << c.program << "\n"
                                                                                << shown;
    EXPECT_NE(shown.find("number .. If you want"), std::string::npos) << c.program;
  }
  ScopedTempDir dir;
  dir.WriteFile("FNUM", "\"\x82\x90\"\r\n\"\xb0\"\r\n");
  dir.WriteFile("answers", "q\n");
  TmuxSession terminal(dir);
  terminal.Start("VELDRA5 < answers > transcript", "out.prn", "LC_ALL=C");
  terminal.Status();
  EXPECT_NE(dir.ReadFile("transcript").find("number \xc3\xa9\xc3\x89."), std::string::npos);
}

// Standard output away from the terminal that the answers come from: a note says so. Input that
// ends at a question: the message starts a line of its own.
TEST(TerminalDisplay, NotesOnTheTerminalStartALineAndSayWhereTheScreenWent) {
  if (!HaveTmuxAndBash()) GTEST_SKIP() << "tmux or bash is not installed";
  {
    ScopedTempDir dir;
    TmuxSession terminal(dir);
    terminal.Start("VELDRA3 > transcript");
    terminal.WaitFor("The standard output is not a terminal");
    terminal.Command("2");
    std::string screen = terminal.Status();
    EXPECT_NE(screen.find("status=0\n"), std::string::npos) << screen;
    EXPECT_NE(dir.ReadFile("transcript").find("WHAT FONT NUMBER ? "), std::string::npos);
  }
  {
    ScopedTempDir dir;
    TmuxSession terminal(dir);
    terminal.Start("VELDRA3 < /dev/null");
    std::string screen = terminal.WaitFor("input ended");
    EXPECT_NE(screen.find("WHAT FONT NUMBER ?\nVELDRA3: input ended\n"), std::string::npos)
        << screen;
    EXPECT_NE(terminal.Status().find("status=2\n"), std::string::npos);
  }
}

// A terminal that never answers the question for the cursor position holds up the first screen
// only briefly.
TEST(TerminalDisplay, ATerminalThatDoesNotAnswerDelaysTheStartBriefly) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &size);
  auto start = std::chrono::steady_clock::now();
  {
    TerminalFrontEnd front_end(slave, slave);
    EXPECT_TRUE(front_end.ok());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  }
  close(slave);
  close(master);
}

}  // namespace
}  // namespace talven::terminal
