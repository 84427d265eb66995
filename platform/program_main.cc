#include "platform/program_main.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/front_end.h"
#include "platform/interrupted.h"
#include "platform/posix_disk.h"
#include "platform/printer_target.h"
#include "platform/stop_request.h"
#include "platform/wait_notice.h"

namespace talven {
namespace {

class RealSleeper : public Sleeper {
 public:
  void SleepMs(int milliseconds) override {
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
};

void PrintHelp(const ProgramInfo& info) {
  std::string text = std::string(info.name) + ": " + std::string(info.description) +
                     "\n\nUsage: " + std::string(info.name) +
                     " [--help]\n\nThe dialogue runs on the terminal, or reads its answers from "
                     "standard input\nwhen that is not a terminal.\n\nSettings (environment "
                     "variables):\n" +
                     PrinterTargetHelp() +
                     "  TALVEN_DRIVE_B  the directory that stands for drive B: (default: the "
                     "current\n                  directory).\n";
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

}  // namespace

int RunProgram(int argc, char** argv, const ProgramInfo& info, ProgramBody body) {
  OpenClosedStandardDescriptors();
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      PrintHelp(info);
      return kExitNormal;
    }
    std::fprintf(stderr, "usage: %.*s [--help]\n", static_cast<int>(info.name.size()),
                 info.name.data());
    return kExitInputEnded;
  }
  signal(SIGPIPE, SIG_IGN);
  PrepareStopRequest();

  // A wait for another run's job is told on standard error when that is not the terminal. On
  // the terminal the line would break the dialogue's screen: there the hook stays empty until
  // the terminal front end shows such a notice as a status of its own.
  std::unique_ptr<WaitNotice> wait_notice;
  if (!isatty(STDERR_FILENO)) wait_notice = MakeStandardErrorWaitNotice();
  std::string target_error;
  std::unique_ptr<PrinterPort> port = MakePrinterPort(
      std::getenv("TALVEN_PRINTER"), std::string(info.name), wait_notice.get(), &target_error);
  if (!port) {
    std::fprintf(stderr, "%s\n", target_error.c_str());
    return kExitInputEnded;
  }
  std::unique_ptr<FrontEnd> front_end = MakeFrontEnd();
  const char* drive_b = std::getenv("TALVEN_DRIVE_B");
  PosixDisk disk(drive_b && *drive_b ? drive_b : ".");
  RealSleeper sleeper;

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
  } catch (const Interrupted& interrupted) {
    stop_signal = interrupted.signal_number();
  }
  front_end->Finish();
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  std::string port_message;
  bool finished = port->Finish(&port_message);
  // Also a job that went well leaves a line: where it went (a queue's request id).
  if (!port_message.empty()) std::fprintf(stderr, "%s\n", port_message.c_str());
  if (!finished && status == kExitNormal) status = kExitErrorReport;
  if (stop_signal != 0) {
    // The parent learns that the program was stopped by the signal, as without a terminal.
    signal(stop_signal, SIG_DFL);
    raise(stop_signal);
    return 128 + stop_signal;
  }
  return status;
}

}  // namespace talven
