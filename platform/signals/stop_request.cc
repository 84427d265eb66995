#include "platform/signals/stop_request.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals/held_stop_signals.h"
#include "platform/signals/interrupted.h"

namespace talven::signals {
namespace {

// Read by signal handlers, so plain globals.
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_at_once = 0;
void (*volatile g_last_resort)() = nullptr;
// Run by the program itself, never by a handler.
void (*g_wait_hook)(void*) = nullptr;
void* g_wait_context = nullptr;

void EndOnTheSpot(int signal_number) {
  if (void (*last_resort)() = g_last_resort) last_resort();
  signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
}

void OnStopSignal(int signal_number) {
  int saved_errno = errno;
  if (g_signal != 0 || g_at_once) EndOnTheSpot(signal_number);
  NoteStopSignal(signal_number);
  errno = saved_errno;
}

}  // namespace

void InstallStopHandlers() {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
  // Calls that a signal interrupts go on; the waits learn of the stop through the descriptor.
  action.sa_flags = SA_RESTART;
  for (int s : kStopSignals) sigaction(s, &action, nullptr);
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
  if (g_wait_hook) g_wait_hook(g_wait_context);
}

void SetWaitHook(void (*hook)(void* context), void* context) {
  g_wait_hook = hook;
  g_wait_context = context;
}

bool StopEndsWaits() { return g_signal != 0 && !g_at_once; }

void SetStopLastResort(void (*last_resort)()) { g_last_resort = last_resort; }

void StopAtOnceFromNowOn() { g_at_once = 1; }

bool StopsAtOnce() { return g_at_once != 0; }

bool LetStopEndWaitsAgain() {
  if (g_signal != 0) return false;
  g_at_once = 0;
  return true;
}

}  // namespace talven::signals
