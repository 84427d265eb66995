#pragma once

namespace talven {

/// The request to stop the program at once that a signal (SIGINT from Ctrl-C, SIGTERM, SIGHUP,
/// SIGQUIT) makes. The front ends' signal handlers note it here; every wait of the program (a
/// key, the envelope's pause, a printer that takes no bytes, a lock, a scheduler) polls
/// `StopWakeFd()` beside its own descriptor, or calls `ThrowIfStopRequested()` between short
/// waits, so that the program ends through its usual way out (and sends what it must) at once.

/// Creates the wake descriptor; called once at start, before any handler is installed.
void PrepareStopRequest();
/// Notes `signal_number` and makes `StopWakeFd()` readable. Async-signal-safe.
void NoteStopSignal(int signal_number);
/// The first stop signal noted, or 0.
int PendingStopSignal();
/// A descriptor that becomes readable once a stop signal is noted (-1 before
/// `PrepareStopRequest`). Never read from it: it stays readable.
int StopWakeFd();
/// Throws `Interrupted` when a stop signal has been noted.
void ThrowIfStopRequested();

}  // namespace talven
