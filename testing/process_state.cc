#include "testing/process_state.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace talven::testing {
namespace {

// The system calls a wait for input is made of (x86-64 and arm64 numbers).
#if defined(__x86_64__)
constexpr long kRead = 0;
constexpr long kWrite = 1;
constexpr long kPoll = 7;
constexpr long kPpoll = 271;
#elif defined(__aarch64__)
constexpr long kRead = 63;
constexpr long kWrite = 64;
constexpr long kPoll = -2;  // arm64 has only ppoll
constexpr long kPpoll = 73;
#else
#error "the system call numbers of this machine are not known here"
#endif

std::string ReadProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `size` bytes at `address` in the memory of `pid`; empty when they cannot be read.
std::string ReadMemory(pid_t pid, unsigned long address, size_t size) {
  const std::string path = "/proc/" + std::to_string(pid) + "/mem";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string bytes(size, '\0');
  ssize_t got = pread(fd, bytes.data(), size, static_cast<off_t>(address));
  close(fd);
  return got == static_cast<ssize_t>(size) ? bytes : "";
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Soon at first, then less often: a condition may cost a process of its own (tmux).
  std::chrono::microseconds interval(200);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
    interval = std::min(interval * 2, std::chrono::microseconds(10000));
  }
}

int WaitForChild(pid_t pid, int timeout_ms) {
  int status = -1;
  const bool ended = WaitUntil(
      [&] {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) != pid) return false;
        status = raw;
        return true;
      },
      std::chrono::milliseconds(timeout_ms));
  return ended ? status : -1;
}

std::string ProcessState(pid_t pid) {
  const std::string stat = ReadProcFile(pid, "stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? "" : stat.substr(close + 2, 1);
}

long long BytesRead(pid_t pid) {
  std::istringstream io(ReadProcFile(pid, "io"));
  std::string name;
  long long value = -1;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return -1;
}

std::string DescriptorPath(pid_t pid, int fd) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char target[4096];
  ssize_t got = readlink(link.c_str(), target, sizeof target);
  return got <= 0 ? "" : std::string(target, static_cast<size_t>(got));
}

bool CanSeeCallsOf(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[256];
  const bool seen = read(fd, buffer, sizeof buffer) > 0;
  close(fd);
  return seen;
}

std::optional<BlockedWait> BlockedIn(pid_t pid) {
  // Only a sleeping process is blocked; /proc/PID/syscall then names the call and its
  // arguments ("7 0x7ffd... 0x2 0xffffffff ...").
  if (ProcessState(pid) != "S") return std::nullopt;
  std::istringstream call(ReadProcFile(pid, "syscall"));
  long number = -1;
  if (!(call >> number)) return std::nullopt;
  unsigned long arguments[4] = {};
  for (unsigned long& argument : arguments) call >> std::hex >> argument;
  if (!call) return std::nullopt;
  BlockedWait wait;
  if (number == kRead || number == kWrite) {
    (number == kRead ? wait.inputs : wait.outputs)
        .push_back(DescriptorPath(pid, static_cast<int>(arguments[0])));
    return wait;
  }
  if (number != kPoll && number != kPpoll) return std::nullopt;
  const size_t count = arguments[1];
  if (count > 64) return std::nullopt;
  const std::string fds = ReadMemory(pid, arguments[0], count * sizeof(pollfd));
  if (fds.size() != count * sizeof(pollfd)) return std::nullopt;
  for (size_t i = 0; i < count; ++i) {
    pollfd p;
    fds.copy(reinterpret_cast<char*>(&p), sizeof p, i * sizeof p);
    if (p.fd < 0) continue;
    if (p.events & POLLIN) wait.inputs.push_back(DescriptorPath(pid, p.fd));
    if (p.events & POLLOUT) wait.outputs.push_back(DescriptorPath(pid, p.fd));
  }
  if (number == kPoll) {
    wait.timeout_ms = static_cast<int>(static_cast<unsigned>(arguments[2]));
  } else if (arguments[2] != 0) {
    const std::string time = ReadMemory(pid, arguments[2], sizeof(timespec));
    if (time.size() != sizeof(timespec)) return std::nullopt;
    timespec t;
    time.copy(reinterpret_cast<char*>(&t), sizeof t);
    wait.timeout_ms = static_cast<int>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
  }
  return wait;
}

bool BlockedWait::Has(std::string_view path, bool output) const {
  const std::vector<std::string>& paths = output ? outputs : inputs;
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

bool BlockedWait::HasKind(std::string_view prefix, bool output) const {
  const std::vector<std::string>& paths = output ? outputs : inputs;
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::string& p) { return p.starts_with(prefix); });
}

bool BlockedOn(pid_t pid, std::string_view path, bool without_timeout) {
  std::optional<BlockedWait> wait = BlockedIn(pid);
  return wait && !(without_timeout && wait->timeout_ms >= 0) && wait->Has(path);
}

bool WaitUntilWaitingForInput(pid_t pid, int fd, long long read_at_least,
                              std::chrono::milliseconds patience) {
  return WaitUntil(
      [&] {
        return BytesRead(pid) >= read_at_least && BlockedOn(pid, DescriptorPath(pid, fd), true);
      },
      patience);
}

}  // namespace talven::testing
