#include "platform/process/program_main.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "platform/files/posix_disk.h"
#include "platform/printers/printer_target.h"
#include "platform/signals/interrupted.h"
#include "platform/signals/stop_request.h"
#include "platform/terminal/front_end.h"
#include "platform/terminal/wait_notice.h"
#include "talven_version.h"

namespace talven::process {
namespace {

// A pause with the screen shown, that a stop signal ends at once.
class RealSleeper : public Sleeper {
 public:
  explicit RealSleeper(terminal::FrontEnd& front_end) : front_end_(front_end) {}
  void SleepMs(int milliseconds) override {
    front_end_.Show();
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      signals::ThrowIfStopRequested();
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return;
      pollfd stop{signals::StopWakeFd(), POLLIN, 0};
      poll(&stop, 1, static_cast<int>(left.count()));
    }
  }

 private:
  terminal::FrontEnd& front_end_;
};

// `text` in lines of at most 79 columns, broken at blanks.
std::string Wrapped(std::string_view text) {
  constexpr size_t kWidth = 79;
  std::string wrapped;
  size_t line = 0;
  while (!text.empty()) {
    const size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    if (line > 0 && line + 1 + word.size() > kWidth) {
      wrapped += '\n';
      line = 0;
    } else if (line > 0) {
      wrapped += ' ';
      ++line;
    }
    wrapped += word;
    line += word.size();
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
  }
  return wrapped + "\n";
}

void PrintHelp(const ProgramInfo& info) {
  const std::string name(info.name);
  std::string text =
      "Usage: " + name + " [-h | --help | --version]\n" + Wrapped(info.description) +
      "\n"
      "The dialogue runs on the terminal, or reads its answers from standard input\n"
      "when that is not a terminal.\n"
      "\n"
      "A soft font is named by its font ID, the number under which it was loaded\n"
      "into the printer. talven-preview and the printers that draw pages (pdf:,\n"
      "ipp://, cups-pdf:) draw each ID as the font map says (TALVEN_FONTS); the\n"
      "example map, installed as /etc/xdg/talven/fonts.map, knows the IDs 0, 5, 6, 8,\n"
      "10 and 12.\n"
      "\n"
      "  -h, --help     show this help and exit\n"
      "      --version  show the version and the licence, and exit\n"
      "\n"
      "Settings (environment variables):\n" +
      printers::PrinterTargetHelp();
  if (info.reads_drive_b) {
    text +=
        "  TALVEN_DRIVE_B  the directory that stands for drive B: (default: the current\n"
        "                  directory).\n";
  }
  text += "\nThe manual: man " + name + "; the whole suite: man talven.\n" + ReportLine() +
          VersionLine(info.name);
  std::fputs(text.c_str(), stdout);
}

// Each line of `text` on standard error, after the program's name.
void Tell(const std::string& name, const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::fprintf(stderr, "%s: %.*s\n", name.c_str(), static_cast<int>(end - start),
                 text.data() + start);
    start = end + 1;
  }
}

// A closed standard descriptor would be taken by the next file the program opens, the printer
// file among them, and screen text would land in it: each closed one gets /dev/null.
void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // The lowest free number is this one; anything else is not a standard descriptor.
    if (opened >= 0 && opened != fd) close(opened);
  }
}

// The notice of a wait for another run's job: the port is made before the front end, which then
// says where the notice goes.
class WaitNoticeOnceKnown : public terminal::WaitNotice {
 public:
  void SetTarget(terminal::WaitNotice* target) { target_ = target; }
  void Begin(const std::string& text) override {
    if (target_) target_->Begin(text);
  }
  void End() override {
    if (target_) target_->End();
  }

 private:
  terminal::WaitNotice* target_ = nullptr;
};

// The wait notice on standard error, after the program's name as every line there.
class NamedWaitNotice : public terminal::WaitNotice {
 public:
  NamedWaitNotice(std::string name, std::unique_ptr<terminal::WaitNotice> target)
      : name_(std::move(name)), target_(std::move(target)) {}
  void Begin(const std::string& text) override { target_->Begin(name_ + ": " + text); }
  void End() override { target_->End(); }

 private:
  std::string name_;
  std::unique_ptr<terminal::WaitNotice> target_;
};

}  // namespace

int RunProgram(int argc, char** argv, const ProgramInfo& info, ProgramBody body) {
  OpenClosedStandardDescriptors();
  const std::string name(info.name);
  const CommandLine line =
      ReadCommandLine(std::vector<std::string_view>(argv + 1, argv + argc), 0, 0);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      PrintHelp(info);
      return kExitNormal;
    case CommandLine::Action::kVersion:
      std::fputs(VersionText(info.name).c_str(), stdout);
      return kExitNormal;
    case CommandLine::Action::kUsageError:
      std::fprintf(stderr, "%s: %s\n%s", name.c_str(), line.error.c_str(),
                   TryHelpLine(name).c_str());
      return kExitUsage;
    case CommandLine::Action::kRun:
      break;
  }
  signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit (ulimit -f) fails with EFBIG, reported as a full disk,
  // instead of ending the program with the terminal left raw.
  signal(SIGXFSZ, SIG_IGN);
  signals::InstallStopHandlers();

  WaitNoticeOnceKnown wait_notice;
  std::string target_error;
  std::unique_ptr<PrinterPort> port = printers::MakePrinterPort(
      std::getenv("TALVEN_PRINTER"), std::string(info.name), &wait_notice, &target_error);
  if (!port) {
    Tell(name, target_error);
    return kExitUsage;
  }
  std::unique_ptr<terminal::FrontEnd> front_end = terminal::MakeFrontEnd();
  // A wait for another run's job is shown by the terminal front end as a status over its screen,
  // or else told on standard error when that is not the terminal (a line there would break the
  // dialogue's screen).
  std::unique_ptr<terminal::WaitNotice> standard_error_notice;
  if (front_end->wait_notice()) {
    wait_notice.SetTarget(front_end->wait_notice());
  } else if (!isatty(STDERR_FILENO)) {
    standard_error_notice =
        std::make_unique<NamedWaitNotice>(name, terminal::MakeStandardErrorWaitNotice());
    wait_notice.SetTarget(standard_error_notice.get());
  }
  const char* drive_b = std::getenv("TALVEN_DRIVE_B");
  files::PosixDisk disk(drive_b && *drive_b ? drive_b : ".");
  RealSleeper sleeper(*front_end);

  Screen screen(front_end->start_row(), &front_end->display());
  front_end->Attach(screen);
  Console console(screen, front_end->keys());
  PrinterChannel printer(*port);
  TextFile file(disk);
  Machine machine{console, printer, file, sleeper};

  std::string message;
  int status = kExitErrorReport;
  int stop_signal = 0;
  try {
    status = RunBody(machine, body, &message);
  } catch (const signals::Interrupted& interrupted) {
    stop_signal = interrupted.signal_number();
  }
  // A signal noted after the last wait stops the program all the same.
  if (stop_signal == 0) stop_signal = signals::PendingStopSignal();
  front_end->Finish();
  // The terminal is the shell's again: a wait at the end (for a job to be printed) is told on
  // standard error.
  std::unique_ptr<terminal::WaitNotice> end_notice =
      std::make_unique<NamedWaitNotice>(name, terminal::MakeStandardErrorWaitNotice());
  wait_notice.SetTarget(end_notice.get());
  // What is left has no wait that polls for a stop: a signal now ends the program on the spot.
  signals::StopAtOnceFromNowOn();
  Tell(name, message);
  std::string port_message;
  bool finished = port->Finish(&port_message);
  wait_notice.SetTarget(nullptr);
  // Also a job that went well leaves a line: where it went (a queue's request id).
  Tell(name, port_message);
  if (!finished && status == kExitNormal) status = kExitErrorReport;
  // A stop while the port followed its job to paper.
  if (stop_signal == 0) stop_signal = signals::PendingStopSignal();
  if (stop_signal != 0) {
    // The parent learns that the program was stopped by the signal, as without a terminal.
    signal(stop_signal, SIG_DFL);
    raise(stop_signal);
    return 128 + stop_signal;
  }
  return status;
}

}  // namespace talven::process
