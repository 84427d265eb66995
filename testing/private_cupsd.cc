#include "testing/private_cupsd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>

namespace talven::testing {
namespace {

using Clock = std::chrono::steady_clock;

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool Installed(const char* path) { return access(path, X_OK) == 0; }

// Waits up to `timeout_ms` for the child `pid` to end; true when it has.
bool Reap(pid_t pid, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    pid_t done = waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (Clock::now() >= deadline) return false;
    usleep(10'000);
  }
}

}  // namespace

bool HaveCupsScheduler() {
  return Installed("/usr/sbin/cupsd") && Installed("/usr/sbin/lpadmin") &&
         Installed("/usr/bin/lpstat");
}

PrivateCupsd::PrivateCupsd(std::string configuration) : configuration_(std::move(configuration)) {
  if (!HaveCupsScheduler()) {
    error_ = "cupsd, lpadmin or lpstat is not installed (Debian: cups-daemon, cups-client)";
    return;
  }
  // The backends and the tools run as other users than the test: they must reach the folder.
  chmod(root().c_str(), 0755);
  for (const char* folder : {"spool", "tmp", "cache", "state", "log", "client", "home"}) {
    std::filesystem::create_directories(root() / folder);
  }
  // The filters that convert documents keep their temporary files there, as the user lp.
  chmod((root() / "tmp").c_str(), 01777);
  // The port is free when it is picked, but another process may take it before the scheduler
  // binds it; the scheduler then ends at once and is started again on another port.
  for (int attempt = 0; attempt < 3 && !started(); ++attempt) {
    error_.clear();
    Start(&error_);
  }
}

PrivateCupsd::~PrivateCupsd() { Stop(); }

std::string PrivateCupsd::socket_path() const { return (root() / "cups.sock").string(); }

std::string PrivateCupsd::tcp_address() const { return "127.0.0.1:" + std::to_string(port_); }

bool PrivateCupsd::Start(std::string* why) {
  const std::string r = root().string();
  port_ = FreeLoopbackPort();
  WriteText(root() / "cups-files.conf",
            "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nTempDir " + r + "/tmp\nCacheDir " +
                r + "/cache\nStateDir " + r + "/state\nServerKeychain " + r + "/ssl\nPrintcap " +
                r + "/printcap\nAccessLog " + r + "/log/access_log\nErrorLog " + r +
                "/log/error_log\nPageLog " + r + "/log/page_log\nFatalErrors config listen\n");
  WriteText(root() / "cupsd.conf",
            "Listen " + socket_path() + "\nListen " + tcp_address() +
                "\nBrowsing No\nWebInterface No\nLogLevel info\nDefaultAuthType None\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n" +
                configuration_);
  const std::string conf = r + "/cupsd.conf";
  const std::string files = r + "/cups-files.conf";
  const std::string log = r + "/log/cupsd.out";
  pid_t pid = fork();
  if (pid < 0) {
    *why = "fork failed";
    return false;
  }
  if (pid == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int in = open("/dev/null", O_RDONLY);
    if (out >= 0 && in >= 0) {
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
    }
    setpgid(0, 0);  // Ctrl-C in the test's terminal is for the test, not for the scheduler
    // A test that dies without its destructors still takes its scheduler with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_ = pid;
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid_ = -1;
      *why = "cupsd ended at start; see " + log + " and " + r + "/log/error_log";
      return false;
    }
    std::string output;
    if (Run("lpstat -r", &output) == 0 && output.find("scheduler is running") == 0) return true;
    usleep(50'000);
  }
  Stop();
  *why = "cupsd did not say it runs within 20 s";
  return false;
}

Environment PrivateCupsd::ClientEnvironment(const std::string& server) const {
  return {"CUPS_SERVER=" + (server.empty() ? socket_path() : server),
          "CUPS_SERVERROOT=" + (root() / "client").string(), "HOME=" + (root() / "home").string()};
}

int PrivateCupsd::Run(const std::string& command, std::string* output) const {
  // The folders of the test have no quotes in their names.
  std::string line;
  for (const std::string& assignment : ClientEnvironment()) {
    const size_t equals = assignment.find('=');
    line += assignment.substr(0, equals + 1) + "'" + assignment.substr(equals + 1) + "' ";
  }
  line += command + " 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  int raw = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool PrivateCupsd::AddRawQueue(const std::string& name, const std::string& device_uri,
                               std::string* why) const {
  std::string output;
  bool added = Run("lpadmin -p '" + name + "' -v '" + device_uri + "' -E", &output) == 0;
  if (!added && why) *why = output;
  return added;
}

void PrivateCupsd::Pause() const {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

void PrivateCupsd::Resume() const {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

void PrivateCupsd::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGCONT);
  kill(pid_, SIGTERM);
  if (!Reap(pid_, 5000)) {
    kill(pid_, SIGKILL);
    Reap(pid_, 5000);
  }
  pid_ = -1;
}

RecordingPrinter::RecordingPrinter() : thread_([this] { Serve(); }) {}

RecordingPrinter::~RecordingPrinter() {
  stop_ = true;
  thread_.join();
}

std::string RecordingPrinter::device_uri() const { return "socket://" + listener_.address(); }

std::vector<std::string> RecordingPrinter::WaitForJobs(size_t count, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                    [&] { return jobs_.size() >= count; });
  return jobs_;
}

std::vector<std::string> RecordingPrinter::jobs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_;
}

void RecordingPrinter::Serve() {
  while (!stop_) {
    int connection = listener_.AcceptWithin(20);
    if (connection < 0) continue;
    std::string job;
    while (!stop_) {
      pollfd p{connection, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[65536];
      ssize_t got = read(connection, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      job.append(buffer, static_cast<size_t>(got));
    }
    close(connection);
    if (stop_) break;
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    changed_.notify_all();
  }
}

}  // namespace talven::testing
