#include "platform/terminal/terminal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/signals/stop_request.h"

namespace talven::terminal {
namespace {

// Everything here is read by the signal handlers, so it lives in plain globals.
constexpr size_t kExitCodesSize = 256;
// The signals whose handlers could write to the terminal while it is being given back.
constexpr int kBlockedWhileRestoring[] = {SIGTERM,  SIGHUP,  SIGQUIT, SIGINT,
                                          SIGWINCH, SIGTSTP, SIGCONT};

termios g_saved;
termios g_raw;
int g_tty_fd = -1;
int g_out_fd = -1;
int g_wake_pipe[2] = {-1, -1};
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
// Two buffers, so that a handler never reads one while it is being written.
char g_exit_codes[2][kExitCodesSize];
volatile sig_atomic_t g_exit_length[2] = {0, 0};
volatile sig_atomic_t g_exit_index = 0;
struct sigaction g_previous_winch;
struct sigaction g_previous_tstp;
struct sigaction g_previous_cont;

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    data += put;
    size -= static_cast<size_t>(put);
  }
}

// Async-signal-safe: only write() and tcsetattr(). The last resort of a stop signal.
void RestoreNow() {
  if (!g_active) return;
  g_active = 0;
  // CAN ends an escape sequence that the signal may have cut in half.
  WriteAll(g_out_fd, "\x18", 1);
  int index = g_exit_index;
  WriteAll(g_out_fd, g_exit_codes[index], static_cast<size_t>(g_exit_length[index]));
  tcsetattr(g_tty_fd, TCSANOW, &g_saved);
}

void Wake() {
  char byte = 0;
  [[maybe_unused]] ssize_t put = write(g_wake_pipe[1], &byte, 1);
}

// The suspend key (Ctrl-Z) or a SIGTSTP sent to the program: hand the terminal back as it was,
// and stop. OnContinue takes it again.
void OnSuspend(int) {
  int saved_errno = errno;
  bool was_active = g_active;
  if (was_active) {
    int index = g_exit_index;
    // CAN ends an escape sequence that the signal may have cut in half (only the escape-code
    // display, which always has exit codes, writes any).
    if (g_exit_length[index] > 0) WriteAll(g_out_fd, "\x18", 1);
    WriteAll(g_out_fd, g_exit_codes[index], static_cast<size_t>(g_exit_length[index]));
    tcsetattr(g_tty_fd, TCSANOW, &g_saved);
  }
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours;
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // the process stops here until it is continued
  sigaction(SIGTSTP, &ours, nullptr);
  errno = saved_errno;
}

// SIGCONT, after a stop of any kind (the suspend key, SIGSTOP, SIGTTIN): whoever had the terminal
// meanwhile may have changed its settings and what it shows, so the settings are made again and
// the whole screen is drawn afresh. Only in the foreground: a program continued in the
// background leaves the terminal to the shell, and its next read of a key stops it until `fg`,
// which continues it again.
void OnContinue(int) {
  int saved_errno = errno;
  // A terminal that is not the controlling one has no foreground: it is always the program's.
  pid_t foreground = tcgetpgrp(g_tty_fd);
  if (g_active && (foreground == getpgrp() || foreground < 0)) {
    tcsetattr(g_tty_fd, TCSANOW, &g_raw);
    g_resized = 1;
    g_continued = 1;
    Wake();
  }
  errno = saved_errno;
}

void OnResize(int) {
  int saved_errno = errno;
  g_resized = 1;
  Wake();
  errno = saved_errno;
}

}  // namespace

TerminalGuard::TerminalGuard(int tty_fd, int out_fd, bool keep_output_processing) {
  g_tty_fd = tty_fd;
  g_out_fd = out_fd;
  g_resized = 0;
  g_continued = 0;
  g_exit_length[0] = 0;
  g_exit_length[1] = 0;
  if (tcgetattr(tty_fd, &g_saved) != 0) return;
  if (pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (int s : kBlockedWhileRestoring) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnResize;
  sigaction(SIGWINCH, &action, &g_previous_winch);
  action.sa_handler = OnSuspend;
  sigaction(SIGTSTP, &action, &g_previous_tstp);
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, &g_previous_cont);

  termios raw = g_saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // Signals from keys stay on: the interrupt (Ctrl-C), quit (Ctrl-\\) and suspend (Ctrl-Z)
  // keys as the terminal has them, and they discard neither the output nor the keys typed
  // ahead. The line editor never sees those keys.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG | NOFLSH;
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  // The renderer's codes go out as they stand (a line feed stays a line feed).
  if (!keep_output_processing) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_raw = raw;
  g_active = 1;
  signals::SetStopLastResort(RestoreNow);
  if (tcsetattr(tty_fd, TCSANOW, &raw) != 0) {
    Restore();
    return;
  }
  ok_ = true;
}

void TerminalGuard::SetExitCodes(std::string_view codes) {
  int next = 1 - g_exit_index;
  size_t size = std::min(codes.size(), kExitCodesSize);
  std::memcpy(g_exit_codes[next], codes.data(), size);
  g_exit_length[next] = static_cast<sig_atomic_t>(size);
  g_exit_index = next;
}

void TerminalGuard::Restore() {
  if (g_wake_pipe[0] < 0) return;
  sigset_t set, old;
  sigemptyset(&set);
  for (int s : kBlockedWhileRestoring) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, &old);
  signals::SetStopLastResort(nullptr);
  if (g_active) {
    // The settings wait for the output written so far, unlike the handlers' quick way out.
    g_active = 0;
    int index = g_exit_index;
    WriteAll(g_out_fd, g_exit_codes[index], static_cast<size_t>(g_exit_length[index]));
    tcsetattr(g_tty_fd, TCSADRAIN, &g_saved);
  }
  sigaction(SIGWINCH, &g_previous_winch, nullptr);
  sigaction(SIGTSTP, &g_previous_tstp, nullptr);
  sigaction(SIGCONT, &g_previous_cont, nullptr);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  close(g_wake_pipe[0]);
  close(g_wake_pipe[1]);
  g_wake_pipe[0] = g_wake_pipe[1] = -1;
}

int TerminalGuard::wake_fd() const { return g_wake_pipe[0]; }

void TerminalGuard::DrainWake() {
  char drain[64];
  while (read(g_wake_pipe[0], drain, sizeof drain) > 0) {
  }
}

bool TerminalGuard::TakeResize() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

bool TerminalGuard::TakeContinued() {
  if (!g_continued) return false;
  g_continued = 0;
  return true;
}

}  // namespace talven::terminal
