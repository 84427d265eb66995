#pragma once

#include <string_view>

#include "common/run_program.h"

namespace talven::process {

/// What --help says of a program.
struct ProgramInfo {
  std::string_view name;
  std::string_view description;  ///< one sentence; --help wraps it
  bool reads_drive_b = false;    ///< whether it reads or writes files on drive B:
};

/// The whole of a program's main: reads the arguments (--help or -h, --version; anything else is
/// a usage error, named on standard error with a pointer to --help), wires the real screen,
/// keyboard, printer and disk, runs `body` and returns the exit status. Every line it writes on
/// standard error begins with the program's name.
int RunProgram(int argc, char** argv, const ProgramInfo& info, ProgramBody body);

}  // namespace talven::process
