#include "platform/process/program_main.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

void PrintHelp(const ProgramInfo& info) {
  const std::string name(info.name);
  std::string text = name + ": " + std::string(info.description) + "\n\nUsage: " + name +
                     " [--help | --version]\n\nThe dialogue runs on the terminal, or reads its "
                     "answers from standard input\nwhen that is not a terminal.\n\nSettings "
                     "(environment variables):\n" +
                     printers::PrinterTargetHelp() +
                     "  TALVEN_DRIVE_B  the directory that stands for drive B: (default: the "
                     "current\n                  directory).\n\nThe manual: man " +
                     name + "; the whole suite: man talven.\n" + VersionLine(info.name);
  std::fputs(text.c_str(), stdout);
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

}  // namespace

int RunProgram(int argc, char** argv, const ProgramInfo& info, ProgramBody body) {
  OpenClosedStandardDescriptors();
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      PrintHelp(info);
      return kExitNormal;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::fputs(VersionLine(info.name).c_str(), stdout);
      return kExitNormal;
    }
    std::fprintf(stderr, "usage: %.*s [--help | --version]\n", static_cast<int>(info.name.size()),
                 info.name.data());
    return kExitUsage;
  }
  signal(SIGPIPE, SIG_IGN);
  signals::InstallStopHandlers();

  WaitNoticeOnceKnown wait_notice;
  std::string target_error;
  std::unique_ptr<PrinterPort> port = printers::MakePrinterPort(
      std::getenv("TALVEN_PRINTER"), std::string(info.name), &wait_notice, &target_error);
  if (!port) {
    std::fprintf(stderr, "%s\n", target_error.c_str());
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
    standard_error_notice = terminal::MakeStandardErrorWaitNotice();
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
  std::unique_ptr<terminal::WaitNotice> end_notice = terminal::MakeStandardErrorWaitNotice();
  wait_notice.SetTarget(end_notice.get());
  // What is left has no wait that polls for a stop: a signal now ends the program on the spot.
  signals::StopAtOnceFromNowOn();
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  std::string port_message;
  bool finished = port->Finish(&port_message);
  wait_notice.SetTarget(nullptr);
  // Also a job that went well leaves a line: where it went (a queue's request id).
  if (!port_message.empty()) std::fprintf(stderr, "%s\n", port_message.c_str());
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
