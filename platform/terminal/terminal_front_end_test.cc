// The terminal front end on a pseudo-terminal that the test plays the terminal for.
#include "platform/terminal/terminal_front_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testing/process_state.h"

namespace talven::terminal {
namespace {

class FakeTerminal {
 public:
  FakeTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &size);
    // No echo of the keys typed ahead, which would race with the program's own output.
    termios t;
    tcgetattr(slave_, &t);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(slave_, TCSANOW, &t);
  }
  ~FakeTerminal() {
    CloseMaster();
    close(slave_);
  }
  int slave() const { return slave_; }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  /// Waits until `count` bytes typed wait to be read on the program's side (the terminal passes
  /// them on a moment after they are typed); false when they never arrive.
  bool WaitUntilPending(int count) const {
    return testing::WaitUntil([&] {
      int pending = 0;
      return ioctl(slave_, FIONREAD, &pending) == 0 && pending >= count;
    });
  }
  /// What the program wrote to the terminal since the last call.
  std::string Shown() {
    std::string bytes;
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 20) > 0) {
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
  }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

std::string Settings(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return "none";
  return std::to_string(t.c_iflag) + " " + std::to_string(t.c_oflag) + " " +
         std::to_string(t.c_cflag) + " " + std::to_string(t.c_lflag) + " " +
         std::string(reinterpret_cast<const char*>(t.c_cc), NCCS) + " " +
         std::to_string(cfgetispeed(&t)) + " " + std::to_string(cfgetospeed(&t));
}

TEST(TerminalFrontEnd, StartKeysBeepDiscardAndEnd) {
  FakeTerminal terminal;
  std::string before = Settings(terminal.slave());
  // Keys typed before the program started, then the answer to its question for the cursor.
  terminal.Type("ab\x1b[3;1R");
  TerminalFrontEnd front_end(terminal.slave(), terminal.slave());
  ASSERT_TRUE(front_end.ok());
  EXPECT_NE(Settings(terminal.slave()), before);  // raw mode
  EXPECT_EQ(front_end.start_row(), 2);
  EXPECT_EQ(terminal.Shown(), "\x1b[6n\x1b[0;37;40m\x1b[1;24r");
  Screen screen(front_end.start_row(), &front_end.display());
  front_end.Attach(screen);
  KeySource& keys = front_end.keys();
  EXPECT_EQ(keys.Next().code, 'a');
  EXPECT_EQ(keys.Next().code, 'b');

  terminal.Type("\x1b");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(keys.Next().kind, Key::Kind::kEsc);  // after the short wait
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  terminal.Type("\x1b[D\r");
  EXPECT_EQ(keys.Next().kind, Key::Kind::kLeft);
  EXPECT_EQ(keys.Next().kind, Key::Kind::kEnter);

  terminal.Type("xyz");
  ASSERT_TRUE(terminal.WaitUntilPending(3));
  keys.DiscardPending();
  terminal.Type("q");
  EXPECT_EQ(keys.Next().code, 'q');

  screen.Write("HI");
  screen.Put(7);  // the beep: what stands is shown, then BEL
  // Line 3 on is the program's: blanked in its colours, with the beep in the same write.
  EXPECT_EQ(terminal.Shown(), "\x1b[4H\x1b[J\x1b[3HHI\x1b[K\a");

  front_end.Finish();
  EXPECT_EQ(terminal.Shown(), "\x1b[r\x1b[0m\x1b[4H");
  EXPECT_EQ(Settings(terminal.slave()), before);
}

TEST(TerminalFrontEnd, ATerminalThatGoesAwayEndsTheInput) {
  FakeTerminal terminal;
  terminal.Type("\x1b[1;1R");
  TerminalFrontEnd front_end(terminal.slave(), terminal.slave());
  terminal.CloseMaster();
  EXPECT_EQ(front_end.keys().Next().kind, Key::Kind::kEndOfInput);
  EXPECT_EQ(front_end.keys().Next().kind, Key::Kind::kEndOfInput);
}

TEST(TerminalFrontEnd, ATerminalThatDoesNotAnswerTheQuestion) {
  FakeTerminal terminal;
  auto start = std::chrono::steady_clock::now();
  TerminalFrontEnd front_end(terminal.slave(), terminal.slave());
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(TerminalFrontEnd::kCursorReportWaitMs - 10));
  EXPECT_EQ(front_end.start_row(), 24);  // taken to be on the last line
}

// The writes of the front end, each one kept apart: its output goes to a packet socket.
class Writes {
 public:
  Writes() { socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_); }
  ~Writes() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int fd() const { return fds_[1]; }
  std::vector<std::string> Take() {
    std::vector<std::string> writes;
    char buffer[65536];
    pollfd p{fds_[0], POLLIN, 0};
    while (poll(&p, 1, 20) > 0) {
      ssize_t got = read(fds_[0], buffer, sizeof buffer);
      if (got <= 0) break;
      writes.emplace_back(buffer, static_cast<size_t>(got));
    }
    return writes;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(TerminalFrontEnd, APasteIsEchoedInOneWriteAndAnIgnoredCharacterRingsTheBell) {
  FakeTerminal terminal;
  Writes writes;
  terminal.Type("\x1b[1;1R");
  TerminalFrontEnd front_end(terminal.slave(), writes.fd());
  Screen screen(front_end.start_row(), &front_end.display());
  front_end.Attach(screen);
  screen.Write("? ");
  front_end.display().Present(screen);
  front_end.Show();
  writes.Take();
  // The line editor's loop: show, take a key, echo it.
  const std::string paste(200, 'p');
  terminal.Type(paste);
  for (size_t i = 0; i < paste.size(); ++i) {
    front_end.display().Present(screen);
    screen.Put(front_end.keys().Next().code);
  }
  front_end.display().Present(screen);
  front_end.Show();
  std::vector<std::string> echoes = writes.Take();
  ASSERT_EQ(echoes.size(), 1u);
  EXPECT_LE(echoes[0].size(), paste.size() + 12) << ::testing::PrintToString(echoes[0]);

  terminal.Type("\xc3\xa9");  // a character beyond ASCII
  Key key = front_end.keys().Next();
  EXPECT_EQ(key.kind, Key::Kind::kOther);
  EXPECT_EQ(writes.Take(), std::vector<std::string>{"\a"});
}

TEST(TerminalFrontEnd, ASequenceSplitInTransitTypesNothing) {
  FakeTerminal terminal;
  terminal.Type("\x1b[1;1R");
  TerminalFrontEnd front_end(terminal.slave(), terminal.slave(), "UTF-8", 5000);
  Screen screen(front_end.start_row(), &front_end.display());
  front_end.Attach(screen);
  for (std::string_view tail : {"[D", "[15~", "OD"}) {
    terminal.Type("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    terminal.Type(tail);
    terminal.Type("!");
    // Within the Esc wait: the Left arrow, or a key swallowed whole; never a letter.
    for (Key key = front_end.keys().Next(); key.code != '!'; key = front_end.keys().Next()) {
      EXPECT_NE(key.kind, Key::Kind::kChar) << tail << " " << key.code;
    }
  }
}

}  // namespace
}  // namespace talven::terminal
