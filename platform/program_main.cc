#include "platform/program_main.h"

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/front_end.h"
#include "platform/interrupted.h"
#include "platform/posix_disk.h"
#include "platform/printer_target.h"
#include "platform/stop_request.h"

namespace talven {
namespace {

// A pause with the screen shown, that a stop signal ends at once.
class RealSleeper : public Sleeper {
 public:
  explicit RealSleeper(FrontEnd& front_end) : front_end_(front_end) {}
  void SleepMs(int milliseconds) override {
    front_end_.Show();
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      ThrowIfStopRequested();
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return;
      pollfd stop{StopWakeFd(), POLLIN, 0};
      poll(&stop, 1, static_cast<int>(left.count()));
    }
  }

 private:
  FrontEnd& front_end_;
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

}  // namespace

int RunProgram(int argc, char** argv, const ProgramInfo& info, ProgramBody body) {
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
  InstallStopHandlers();

  std::string target_error;
  std::unique_ptr<PrinterPort> port =
      MakePrinterPort(std::getenv("TALVEN_PRINTER"), std::string(info.name), &target_error);
  if (!port) {
    std::fprintf(stderr, "%s\n", target_error.c_str());
    return kExitInputEnded;
  }
  std::unique_ptr<FrontEnd> front_end = MakeFrontEnd();
  const char* drive_b = std::getenv("TALVEN_DRIVE_B");
  PosixDisk disk(drive_b && *drive_b ? drive_b : ".");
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
  } catch (const Interrupted& interrupted) {
    stop_signal = interrupted.signal_number();
  }
  // A signal noted after the last wait stops the program all the same.
  if (stop_signal == 0) stop_signal = PendingStopSignal();
  front_end->Finish();
  // What is left has no wait that polls for a stop: a signal now ends the program on the spot.
  StopAtOnceFromNowOn();
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  std::string port_message;
  if (!port->Finish(&port_message)) {
    std::fprintf(stderr, "%s\n", port_message.c_str());
    if (status == kExitNormal) status = kExitErrorReport;
  }
  if (stop_signal != 0) {
    // The parent learns that the program was stopped by the signal, as without a terminal.
    signal(stop_signal, SIG_DFL);
    raise(stop_signal);
    return 128 + stop_signal;
  }
  return status;
}

}  // namespace talven
