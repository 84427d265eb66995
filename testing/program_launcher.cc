#include "testing/program_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "testing/process_state.h"

#ifndef TALVEN_BIN_DIR
#error "TALVEN_BIN_DIR must name the folder of the built programs"
#endif

extern char** environ;

namespace talven::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string ProgramPath(const std::string& program) {
  return program.find('/') == std::string::npos ? ProgramDir() + "/" + program : program;
}

// The test's environment with `assignments` set over it (or `assignments` alone).
std::vector<std::string> EnvironmentOf(const Launch& launch) {
  std::vector<std::string> all;
  if (launch.inherit_environment) {
    for (char** e = environ; *e != nullptr; ++e) all.emplace_back(*e);
  }
  for (const std::string& assignment : launch.environment) {
    const std::string name = assignment.substr(0, assignment.find('=') + 1);
    std::erase_if(all, [&](const std::string& e) { return e.starts_with(name); });
    all.push_back(assignment);
  }
  return all;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Makes descriptor `target` of the child what `stream` says; `pipe_end` is its end of a pipe.
void Place(Stream stream, int pipe_end, int target, int null_flags) {
  switch (stream) {
    case Stream::kCaptured:
      dup2(pipe_end, target);
      break;
    case Stream::kNull: {
      int null_fd = open("/dev/null", null_flags);
      dup2(null_fd, target);
      if (null_fd != target) close(null_fd);
      break;
    }
    case Stream::kClosed:
      close(target);
      break;
  }
}

int Remaining(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

std::string ProgramDir() { return TALVEN_BIN_DIR; }

StartedProgram::StartedProgram(const Launch& launch) : terminal_(launch.terminal) {
  std::vector<std::string> argv_text = launch.wrapper;
  argv_text.push_back(ProgramPath(launch.program));
  argv_text.insert(argv_text.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<std::string> env_text = EnvironmentOf(launch);
  std::vector<char*> argv = Pointers(argv_text);
  std::vector<char*> env = Pointers(env_text);
  const std::string directory = launch.directory.string();

  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int slave = -1;
  if (terminal_) {
    in_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (in_ < 0 || grantpt(in_) != 0 || unlockpt(in_) != 0) {
      error_ = "no pseudo-terminal";
      return;
    }
    // Opened here and held by the child from the start: the terminal has a user until the
    // program (and what it started) has closed it, and only then does reading it end.
    slave = open(ptsname(in_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
      error_ = "no pseudo-terminal";
      return;
    }
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(in_, TIOCSWINSZ, &size);
    fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
    out_fd_ = fcntl(in_, F_DUPFD_CLOEXEC, 0);
  } else {
    bool piped =
        (launch.input != Stream::kCaptured || launch.input_fd >= 0 || pipe2(in, O_CLOEXEC) == 0) &&
        (launch.output != Stream::kCaptured || launch.output_fd >= 0 ||
         pipe2(out, O_CLOEXEC) == 0) &&
        (launch.error != Stream::kCaptured || launch.error_fd >= 0 || pipe2(err, O_CLOEXEC) == 0);
    if (!piped) {
      error_ = std::string("no pipe: ") + std::strerror(errno);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
        if (fd >= 0) close(fd);
      }
      return;
    }
  }

  pid_ = fork();
  if (pid_ == 0) {
    // A test that dies leaves no program behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    if (terminal_) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      for (int target = 0; target <= 2; ++target) dup2(slave, target);
      if (slave > 2) close(slave);
    } else {
      if (launch.input_fd >= 0) {
        dup2(launch.input_fd, STDIN_FILENO);
      } else {
        Place(launch.input, in[0], STDIN_FILENO, O_RDONLY);
      }
      if (launch.output_fd >= 0) {
        dup2(launch.output_fd, STDOUT_FILENO);
      } else {
        Place(launch.output, out[1], STDOUT_FILENO, O_WRONLY);
      }
      if (launch.error_fd >= 0) {
        dup2(launch.error_fd, STDERR_FILENO);
      } else {
        Place(launch.error, err[1], STDERR_FILENO, O_WRONLY);
      }
    }
    if (launch.file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(launch.file_size_limit),
                         static_cast<rlim_t>(launch.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    // Signals the test ignores or blocks are the program's defaults again, as for a shell's.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      if (signal_number != SIGKILL && signal_number != SIGSTOP) signal(signal_number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvpe(argv[0], argv.data(), env.data());
    _exit(127);
  }
  if (pid_ < 0) error_ = std::string("no fork: ") + std::strerror(errno);
  if (slave >= 0) close(slave);
  if (!terminal_) {
    if (in[0] >= 0) close(in[0]);
    if (out[1] >= 0) close(out[1]);
    if (err[1] >= 0) close(err[1]);
    in_ = in[1];
    if (in_ >= 0) fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
    out_fd_ = out[0];
    err_fd_ = err[0];
  }
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    Reap(0);
  }
  for (int fd : {in_, out_fd_, err_fd_}) {
    if (fd >= 0) close(fd);
  }
}

void StartedProgram::Type(std::string_view bytes) {
  // What the program writes meanwhile is read, so that neither side waits for the other; a
  // program that has ended takes no input, and the test is not stopped by SIGPIPE for it.
  sigset_t broken_pipe;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &broken_pipe, &previous);
  while (!bytes.empty() && in_ >= 0) {
    pollfd fds[3] = {{in_, POLLOUT, 0}, {out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) continue;
    if (fds[1].revents != 0 || fds[2].revents != 0) Pump(0);
    if (fds[0].revents == 0) continue;
    ssize_t put = write(in_, bytes.data(), bytes.size());
    if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (put <= 0) {
      timespec now{};
      sigtimedwait(&broken_pipe, nullptr, &now);
      error_ = "the program takes no more input";
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void StartedProgram::CloseInput() {
  if (terminal_ || in_ < 0) return;
  close(in_);
  in_ = -1;
}

bool StartedProgram::WaitUntilInputTaken(std::chrono::milliseconds patience) {
  if (terminal_ || in_ < 0 || pid_ <= 0) return false;
  // The pipe as both ends name it ("pipe:[N]"); the child's descriptor 0 may not be it yet.
  const std::string input = DescriptorPath(getpid(), in_);
  // An empty pipe with the program blocked on it: the wait began after it read the last byte.
  return WaitUntil(
      [&] {
        int pending = -1;
        return ioctl(in_, FIONREAD, &pending) == 0 && pending == 0 && BlockedOn(pid_, input, true);
      },
      patience);
}

void StartedProgram::Signal(int signal_number) const {
  if (pid_ > 0 && !ended_) kill(pid_, signal_number);
}

bool StartedProgram::Pump(int timeout_ms) {
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) <= 0) return false;
  for (int i = 0; i < 2; ++i) {
    if (fds[i].revents == 0) continue;
    int& fd = i == 0 ? out_fd_ : err_fd_;
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The end of the stream (EIO on a terminal that no process holds any more).
      close(fd);
      fd = -1;
    }
  }
  return true;
}

void StartedProgram::Reap(int options) {
  if (pid_ <= 0 || ended_) return;
  int status = 0;
  pid_t got;
  do got = waitpid(pid_, &status, options);
  while (got < 0 && errno == EINTR);
  if (got == pid_) {
    ended_ = true;
    wait_status_ = status;
  }
}

bool StartedProgram::WaitForOutput(std::string_view text, std::string_view after,
                                   std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    size_t start = out_.find(after);
    if (start != std::string::npos && out_.find(text, start) != std::string::npos) return true;
    if (out_fd_ < 0 || Clock::now() >= deadline) return false;
    Pump(Remaining(deadline));
  }
}

bool StartedProgram::WaitForError(std::string_view text, std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    if (err_.find(text) != std::string::npos) return true;
    if (err_fd_ < 0 || Clock::now() >= deadline) return false;
    Pump(Remaining(deadline));
  }
}

int StartedProgram::Wait(std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  while (!ended_ && Clock::now() < deadline) {
    Reap(WNOHANG);
    if (ended_) break;
    // Output wakes the wait at once; the end of the process is looked for every few ms.
    if (out_fd_ >= 0 || err_fd_ >= 0) {
      Pump(std::min(Remaining(deadline), 20));
    } else {
      usleep(2000);
    }
  }
  // The rest of the output, up to its end (a terminal's once no process holds it).
  while ((out_fd_ >= 0 || err_fd_ >= 0) && Clock::now() < deadline) Pump(Remaining(deadline));
  return ended_ ? wait_status_ : -1;
}

int StartedProgram::ExitStatus(int wait_status) {
  if (wait_status == -1) return -1;
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

ExecutableRun RunProgram(const Launch& launch, std::string_view input,
                         std::chrono::milliseconds patience) {
  const auto start = Clock::now();
  StartedProgram program(launch);
  ExecutableRun run;
  if (!program.started()) {
    run.err = program.error();
    return run;
  }
  program.Type(input);
  program.CloseInput();
  run.status = StartedProgram::ExitStatus(program.Wait(patience));
  run.out = program.out();
  run.err = program.err();
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return run;
}

}  // namespace talven::testing
