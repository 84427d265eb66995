#pragma once

#include <string>

#include "common/machine.h"

namespace talven {

/// A program body: runs the whole dialogue; returning is the program's normal end.
using ProgramBody = void (*)(Machine&);

/// Exit statuses of the programs.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitErrorReport = 1;
inline constexpr int kExitInputEnded = 2;
/// A program started with arguments it does not take, or with a setting it cannot use; the same
/// number as an ended input, as both mean the dialogue could not run.
inline constexpr int kExitUsage = 2;

/// Runs `body` on `machine` as a program runs: an untrapped run-time error shows the error report,
/// an input that ends while an entry waits stops with "input ended" in `*message`. Files are
/// closed at the normal end and dropped (never put in place half written) otherwise. Returns the
/// exit status.
int RunBody(Machine& machine, ProgramBody body, std::string* message);

}  // namespace talven
