#pragma once

namespace talven::signals {

/// The request to stop the program at once that a signal (SIGINT from Ctrl-C, SIGTERM, SIGHUP,
/// SIGQUIT) makes. The handlers only note it here; every wait of the program (a key, the
/// envelope's pause, a printer that takes no bytes, a lock, a scheduler) polls `StopWakeFd()`
/// beside its own descriptor, or calls `ThrowIfStopRequested()` between short waits, so that the
/// program ends through its usual way out (and sends what it must) at once.
///
/// There is no way out through a wait that cannot be polled, so a second signal, or a signal
/// after `StopAtOnceFromNowOn`, ends the program on the spot: the last resort (if one is set)
/// gives the terminal back, then the signal is raised again with its default action.

/// Creates the wake descriptor and installs the handlers of the four signals; called once at
/// start.
void InstallStopHandlers();
/// Notes `signal_number` and makes `StopWakeFd()` readable. Async-signal-safe.
void NoteStopSignal(int signal_number);
/// The first stop signal noted, or 0.
int PendingStopSignal();
/// A descriptor that becomes readable once a stop signal is noted (-1 before
/// `InstallStopHandlers`). Never read from it: it stays readable.
int StopWakeFd();
/// Throws `Interrupted` when a stop signal has been noted; else runs the wait hook, if one is
/// set. Every wait calls it between its polls.
void ThrowIfStopRequested();
/// Sets the function that `ThrowIfStopRequested` runs with `context` (null for none): the
/// terminal draws its screen afresh there when the program was continued or the window resized
/// while the program waits for something else than a key (a printer that takes no bytes). The
/// hook must not throw, and does nothing when there is nothing to draw.
void SetWaitHook(void (*hook)(void* context), void* context);
/// True when a wait is to give up for a stop: a stop signal was noted while the dialogue ran.
/// Once the dialogue is over (`StopAtOnceFromNowOn`) the hand-over of the run's job is no wait
/// that the stop that ended the dialogue may cut short: the job is still sent, as the file
/// target keeps the bytes; a new signal ends the program on the spot instead.
bool StopEndsWaits();
/// Sets the async-signal-safe function that gives the terminal back when a signal ends the
/// program on the spot; null for none.
void SetStopLastResort(void (*last_resort)());
/// From now on a stop signal ends the program on the spot: the dialogue is over and what is left
/// (handing a job to a spooler) has no wait that can be polled.
void StopAtOnceFromNowOn();
/// After `StopAtOnceFromNowOn`, lets a wait that can be given up without loss (following a job
/// that its printer already holds) learn of a stop again: true, and a stop signal is noted once
/// more (`StopEndsWaits()` true) until `StopAtOnceFromNowOn` is called again; false, and nothing
/// changes, when a stop signal was noted already (the user asked for no more waiting).
bool LetStopEndWaitsAgain();
/// Whether a stop signal now ends the program on the spot (`StopAtOnceFromNowOn` was called
/// and not undone by `LetStopEndWaitsAgain`).
bool StopsAtOnce();

}  // namespace talven::signals
