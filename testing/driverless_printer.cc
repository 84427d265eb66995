#include "testing/driverless_printer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "testing/loopback_listener.h"

extern char** environ;

namespace talven::testing {
namespace {

constexpr const char* kInsideVariable = "TALVEN_TEST_PRIVATE_NETWORK";

// How long a daemon may take to be ready: a bound whose end is a failure, never the
// synchronisation (a loaded machine can take seconds).
constexpr int kStartMs = 30000;

bool& Inside() {
  static bool inside = false;
  return inside;
}

bool WaitFor(const std::function<bool()>& ready, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ready();
}

int RunQuietly(const std::vector<std::string>& argv) {
  ChildProcess child(argv, "/dev/null");
  return child.Wait();
}

}  // namespace

bool EnterPrivateNetwork(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) return false;
  }
  if (std::getenv(kInsideVariable) == nullptr) {
    if (geteuid() != 0) return false;
    setenv(kInsideVariable, "1", 1);
    std::vector<char*> args = {const_cast<char*>("unshare"),     const_cast<char*>("--net"),
                               const_cast<char*>("--mount"),     const_cast<char*>("--pid"),
                               const_cast<char*>("--fork"),      const_cast<char*>("--kill-child"),
                               const_cast<char*>("--mount-proc")};
    args.insert(args.end(), argv, argv + argc);
    args.push_back(nullptr);
    execvp("unshare", args.data());
    unsetenv(kInsideVariable);  // no unshare: the tests that need it skip
    return false;
  }
  if (mount("tmpfs", "/run", "tmpfs", 0, "size=16m") != 0) return false;
  if (RunQuietly({"ip", "link", "set", "lo", "up"}) != 0) return false;
  Inside() = true;
  return true;
}

bool InPrivateNetwork() { return Inside(); }

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::running() {
  if (pid_ < 0) return false;
  int status;
  if (waitpid(pid_, &status, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

int ChildProcess::Wait() {
  if (pid_ < 0) return -1;
  int status = 0;
  const pid_t ended = waitpid(pid_, &status, 0);
  pid_ = -1;
  return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Stop() {
  if (!running()) return;
  kill(pid_, SIGTERM);
  kill(pid_, SIGCONT);
  const pid_t pid = pid_;
  if (!WaitFor([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 3000)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid_ = -1;
}

DriverlessPrinter::DriverlessPrinter(const std::string& formats, int print_seconds,
                                     const std::vector<std::string>& options,
                                     const std::string& print_script) {
  char pattern[] = "/tmp/talven-printer-XXXXXX";
  dir_ = mkdtemp(pattern);
  std::filesystem::create_directories(dir_ / "spool");
  // The private /run: what daemons of an earlier printer left there goes.
  std::error_code ignored;
  std::filesystem::remove_all("/run/dbus", ignored);
  std::filesystem::remove_all("/run/avahi-daemon", ignored);
  std::filesystem::create_directories("/run/dbus");
  const auto log = dir_ / "daemons.log";
  children_.push_back(std::make_unique<ChildProcess>(
      std::vector<std::string>{"dbus-daemon", "--system", "--nofork"}, log));
  if (!WaitFor([] { return access("/run/dbus/system_bus_socket", F_OK) == 0; }, kStartMs)) return;
  children_.push_back(std::make_unique<ChildProcess>(
      std::vector<std::string>{"avahi-daemon", "--no-drop-root", "--no-chroot", "--no-rlimits"},
      log));
  // Avahi takes services once its server runs, which its log says; its socket comes earlier,
  // and a printer that registers in between aborts in libavahi ("Assertion `group' failed").
  if (!WaitFor([&] { return Logs().find("Server startup complete") != std::string::npos; },
               kStartMs)) {
    return;
  }
  const std::string port = std::to_string(FreeLoopbackPort());
  std::vector<std::string> argv = {"ippeveprinter",           "-p", port, "-d",
                                   (dir_ / "spool").string(), "-k"};
  if (!formats.empty()) argv.insert(argv.end(), {"-f", formats});
  if (print_seconds >= 0 || !print_script.empty()) {
    // The printing is a command that only waits, or the caller's.
    const auto command = dir_ / "print";
    std::ofstream(command) << "#!/bin/sh\n"
                           << (print_script.empty() ? "sleep " + std::to_string(print_seconds)
                                                    : print_script)
                           << "\n";
    std::filesystem::permissions(command, std::filesystem::perms::owner_all);
    argv.insert(argv.end(), {"-c", command.string()});
  }
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("TalvenTest");
  children_.push_back(std::make_unique<ChildProcess>(argv, log));
  printer_pid_ = children_.back()->pid();
  uri_ = "ipp://127.0.0.1:" + port + "/ipp/print";
  ready_ = WaitFor(
      [&] {
        return RunQuietly({"ipptool", "-T", "2", uri_, "get-printer-attributes.test"}) == 0;
      },
      kStartMs);
}

DriverlessPrinter::~DriverlessPrinter() {
  while (!children_.empty()) children_.pop_back();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::filesystem::path> DriverlessPrinter::Jobs() const {
  std::vector<std::filesystem::path> jobs;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "spool")) {
    // ippeveprinter keeps the output of a print command (-c) beside the job as NAME.prn.
    if (entry.is_regular_file() && entry.path().extension() != ".prn") {
      jobs.push_back(entry.path());
    }
  }
  const auto id = [](const std::filesystem::path& p) { return std::atoi(p.filename().c_str()); };
  std::sort(jobs.begin(), jobs.end(), [&](const auto& a, const auto& b) { return id(a) < id(b); });
  return jobs;
}

std::filesystem::path DriverlessPrinter::AddPrinter(const std::string& name,
                                                    const std::string& formats, std::string* uri) {
  if (!ready_) return {};
  const auto folder = dir_ / ("spool-" + std::to_string(children_.size()));
  std::filesystem::create_directories(folder);
  const auto command = folder.string() + ".print";
  std::ofstream(command) << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(command, std::filesystem::perms::owner_all);
  const std::string port = std::to_string(FreeLoopbackPort());
  children_.push_back(std::make_unique<ChildProcess>(
      std::vector<std::string>{"ippeveprinter", "-p", port, "-d", folder.string(), "-k", "-f",
                               formats, "-c", command, name},
      dir_ / "daemons.log"));
  *uri = "ipp://127.0.0.1:" + port + "/ipp/print";
  const bool started = WaitFor(
      [&] {
        return RunQuietly({"ipptool", "-T", "2", *uri, "get-printer-attributes.test"}) == 0;
      },
      kStartMs);
  return started ? folder : std::filesystem::path();
}

void DriverlessPrinter::Freeze() {
  if (printer_pid_ > 0) kill(printer_pid_, SIGSTOP);
}

std::string DriverlessPrinter::Logs() const {
  std::ifstream in(dir_ / "daemons.log");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace talven::testing
