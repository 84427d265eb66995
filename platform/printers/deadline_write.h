#pragma once

#include <cstddef>
#include <string_view>

namespace talven::printers {

/// How a write to a printer that may hold back its bytes ended.
struct DeadlineWriteResult {
  enum class Outcome { kDone, kStalled, kFailed };
  size_t done;      ///< bytes taken
  Outcome outcome;  ///< kStalled: no byte taken for `stall_ms`; kFailed: see `error`
  int error;        ///< the errno value of kFailed
};

/// Writes `bytes` to the non-blocking descriptor `fd`, waiting with poll() for room while the
/// other end makes progress. Sockets are written with send(MSG_NOSIGNAL), so that a broken
/// connection is an error and not a signal.
DeadlineWriteResult WriteWithDeadline(int fd, std::string_view bytes, int stall_ms, bool socket);

}  // namespace talven::printers
