#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/loopback_listener.h"
#include "testing/program_harness.h"

namespace talven::testing {

/// True when the CUPS scheduler and its client tools (cupsd, lpstat, lpadmin) are installed.
bool HaveCupsScheduler();

/// A CUPS scheduler of the test's own: its configuration, spool, state and logs in a temporary
/// folder, listening on a unix socket in that folder and on 127.0.0.1 with a free port, no
/// browsing, no web interface. Started as a child (`cupsd -f`) by the constructor, which
/// returns once `lpstat -r` says it runs; stopped by its process id in the destructor, also
/// when it was paused. Programs and tools reach it through `ClientEnvironment()`, which also keeps
/// them away from the machine's own CUPS set-up (client.conf, lpoptions).
class PrivateCupsd {
 public:
  /// Starts the scheduler; `started()` says whether it runs (`error()` says why not).
  /// `configuration`: lines added to its cupsd.conf (such as a <Policy default> section).
  explicit PrivateCupsd(std::string configuration = "");
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }
  /// The folder of everything the scheduler keeps.
  const std::filesystem::path& root() const { return dir_.path(); }
  /// The unix socket, as CUPS_SERVER takes it.
  std::string socket_path() const;
  /// "127.0.0.1:PORT", the scheduler's TCP address.
  std::string tcp_address() const;

  /// The environment of a program run against this scheduler: CUPS_SERVER (`server`, or the
  /// unix socket when empty), CUPS_SERVERROOT and HOME (both folders of the test, so that
  /// lpoptions are read and written there and nowhere else).
  Environment ClientEnvironment(const std::string& server = "") const;
  /// Runs `command` with `sh -c` and `ClientEnvironment()`; its exit status, with what it wrote
  /// on standard output and error in `*output`.
  int Run(const std::string& command, std::string* output = nullptr) const;
  /// Adds an enabled, accepting raw queue (no driver: the bytes go unchanged) that sends its
  /// jobs to `device_uri`; false with the tool's message in `*why`.
  bool AddRawQueue(const std::string& name, const std::string& device_uri,
                   std::string* why = nullptr) const;

  /// Freezes the scheduler (SIGSTOP): it keeps its sockets but answers nothing.
  void Pause() const;
  /// Lets a paused scheduler go on (SIGCONT).
  void Resume() const;
  /// Stops the scheduler and waits for its end (SIGTERM, SIGKILL after a few seconds).
  void Stop();

 private:
  bool Start(std::string* why);

  ScopedTempDir dir_;
  std::string configuration_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string error_;
};

/// A network printer for a queue's device: a listener on 127.0.0.1 that saves the bytes of each
/// connection as one job, until the connection's end. Connections are served one at a time,
/// as a raw printer port does.
class RecordingPrinter {
 public:
  RecordingPrinter();
  ~RecordingPrinter();
  RecordingPrinter(const RecordingPrinter&) = delete;
  RecordingPrinter& operator=(const RecordingPrinter&) = delete;

  /// "socket://127.0.0.1:PORT".
  std::string device_uri() const;
  /// The jobs received completely so far, once there are `count` of them or `timeout_ms` has
  /// passed.
  std::vector<std::string> WaitForJobs(size_t count, int timeout_ms = 15000) const;
  /// The jobs received completely so far.
  std::vector<std::string> jobs() const;

 private:
  void Serve();

  LoopbackListener listener_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> jobs_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace talven::testing
