#include "platform/stop_request.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/interrupted.h"

namespace talven {
namespace {

// Read by signal handlers, so plain globals.
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_signal = 0;

}  // namespace

void PrepareStopRequest() {
  if (g_pipe[0] >= 0) return;
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
}

void NoteStopSignal(int signal_number) {
  if (g_signal == 0) g_signal = signal_number;
  if (g_pipe[1] >= 0) {
    char byte = 0;
    [[maybe_unused]] ssize_t put = write(g_pipe[1], &byte, 1);
  }
}

int PendingStopSignal() { return g_signal; }

int StopWakeFd() { return g_pipe[0]; }

void ThrowIfStopRequested() {
  if (int signal_number = g_signal) throw Interrupted(signal_number);
}

}  // namespace talven
