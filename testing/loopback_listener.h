#pragma once

#include <string>

namespace talven::testing {

/// A TCP listener on 127.0.0.1 with a port of its own (bound to port 0 and read back), for a
/// test that plays a network printer or a spooler.
class LoopbackListener {
 public:
  /// `backlog` as for listen(); `receive_buffer` > 0 sets SO_RCVBUF first (a small buffer makes
  /// a printer that stops reading stall sooner). Throws when no socket can be made.
  explicit LoopbackListener(int backlog = 8, int receive_buffer = 0);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  /// Waits for the next connection (close-on-exec); -1 when the listener is closed.
  int Accept();
  /// Waits up to `timeout_ms` for a connection; -1 when none came.
  int AcceptWithin(int timeout_ms);
  /// Stops listening; the port then refuses connections.
  void Close();

  int fd() const { return fd_; }
  int port() const { return port_; }
  /// "127.0.0.1:PORT".
  std::string address() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

/// Reads `fd` until end of file or an error.
std::string ReadUntilEnd(int fd);

/// A free TCP port on 127.0.0.1 at the time of the call (bound to port 0, read back, closed).
int FreeLoopbackPort();

}  // namespace talven::testing
