#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace talven::testing {

/// Re-executes the test binary inside private network, mount and process namespaces (unshare
/// as root), so that the printers it starts announce nothing beyond it and no real /run is
/// touched; inside, mounts a tmpfs on /run and brings the loopback interface up. Returns
/// whether the caller now runs inside them (false where that cannot be: not root, no unshare;
/// and when only the tests are listed). When the binary ends, the kernel ends whatever it left
/// in the namespace.
bool EnterPrivateNetwork(int argc, char** argv);

/// Whether EnterPrivateNetwork succeeded.
bool InPrivateNetwork();

/// A process started from the test, stopped (SIGTERM, then SIGKILL) by its id at the end.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  pid_t pid() const { return pid_; }
  bool running();
  /// Waits for the process to end by itself; its exit status, or -1.
  int Wait();
  void Stop();

 private:
  pid_t pid_ = -1;
};

/// A real driverless printer: ippeveprinter with its own system D-Bus and Avahi daemon, on a
/// free port of 127.0.0.1, taking the MIME types `formats` (comma-separated; empty: those
/// ippeveprinter takes by itself or an attributes file, -a, names) and keeping every
/// job it receives as a file in its spool folder. Everything is stopped by process id when it
/// goes. Only inside the private network. It prints a job for about 5 seconds, during which it
/// refuses others as busy; with `print_seconds` set, for that long. `options` are further
/// options of ippeveprinter (such as -A: jobs only from authenticated users). With
/// `print_script` set, printing a job runs those shell lines instead (they may report
/// "STATE: +media-empty" on standard error, or fail the job with a non-zero exit).
class DriverlessPrinter {
 public:
  explicit DriverlessPrinter(const std::string& formats, int print_seconds = -1,
                             const std::vector<std::string>& options = {},
                             const std::string& print_script = "");
  ~DriverlessPrinter();

  /// Whether the printer answers IPP requests.
  bool ready() const { return ready_; }
  const std::string& uri() const { return uri_; }
  /// The jobs received, in the order of their job ids.
  std::vector<std::filesystem::path> Jobs() const;
  /// Starts one more printer beside this one, announced through the same Avahi daemon as the
  /// DNS-SD service `name`, taking the MIME types `formats` and printing each job at once; it
  /// stops when this one does. Its URI in `*uri`, and the folder where it keeps the jobs it
  /// receives, or an empty path when it did not start.
  std::filesystem::path AddPrinter(const std::string& name, const std::string& formats,
                                   std::string* uri);
  /// Stops the printer's process (SIGSTOP): it keeps its connections but answers nothing.
  void Freeze();
  /// What the daemons wrote, for a failure's message.
  std::string Logs() const;

 private:
  std::filesystem::path dir_;
  std::vector<std::unique_ptr<ChildProcess>> children_;  // stopped in reverse order
  std::string uri_;
  bool ready_ = false;
  pid_t printer_pid_ = -1;
};

}  // namespace talven::testing
