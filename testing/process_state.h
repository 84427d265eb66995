#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talven::testing {

/// Waits until `condition()` holds, looking again soon and then every 10 ms; false when
/// `patience` passed first. The patience is a generous bound whose end is a failure, never the
/// synchronisation: the condition is the event waited for.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds patience = std::chrono::seconds(60));

/// The raw wait status of the child `pid` once it has ended, waiting up to `timeout_ms`; -1 when
/// it still runs then.
int WaitForChild(pid_t pid, int timeout_ms);

/// The state letter of process `pid` in /proc (R running, S sleeping, T stopped, Z ended);
/// "" when there is no such process.
std::string ProcessState(pid_t pid);

/// The bytes that `pid` has read so far (rchar of /proc/PID/io); -1 when that cannot be read.
long long BytesRead(pid_t pid);

/// What a process blocked in poll(), ppoll(), read() or write() waits for.
struct BlockedWait {
  /// What the descriptors waited on for input (poll's POLLIN, read) are open on, as
  /// /proc/PID/fd names it: "/dev/pts/3", "pipe:[1234]", "socket:[5678]".
  std::vector<std::string> inputs;
  /// The same for the descriptors waited on for room to write (POLLOUT, write).
  std::vector<std::string> outputs;
  /// The time-out in milliseconds; -1 for none (and for read() and write()).
  int timeout_ms = -1;

  /// True when `path` is among the inputs (or, with `output`, the outputs).
  bool Has(std::string_view path, bool output = false) const;
  /// True when one of the inputs (or outputs) begins with `prefix`.
  bool HasKind(std::string_view prefix, bool output = false) const;
};

/// True when /proc shows the test the system calls of `pid`: always for the test's own children
/// and for any process when the test runs as root; not for other processes where Yama's
/// ptrace_scope is 1 or more.
bool CanSeeCallsOf(pid_t pid);

/// What `pid` is blocked in, from /proc/PID/syscall and the poll's descriptors in its memory;
/// nothing while it runs, when it is blocked in another call, or when /proc does not say.
std::optional<BlockedWait> BlockedIn(pid_t pid);

/// True while `pid` is blocked waiting for input on a descriptor open on `path`, and, when
/// `without_timeout`, with no time-out (a poll that waits for a key, not for an Esc's tail).
bool BlockedOn(pid_t pid, std::string_view path, bool without_timeout = false);

/// What descriptor `fd` of `pid` is open on, as /proc names it; "" when it is not open.
std::string DescriptorPath(pid_t pid, int fd);

/// Waits until `pid` is blocked waiting for input on its descriptor `fd` with no time-out,
/// having read at least `read_at_least` bytes in all (see `BytesRead`): the input given has been
/// taken (an Esc's wait for the rest of a sequence is over) and the program waits for more.
bool WaitUntilWaitingForInput(pid_t pid, int fd = 0, long long read_at_least = 0,
                              std::chrono::milliseconds patience = std::chrono::seconds(60));

}  // namespace talven::testing
