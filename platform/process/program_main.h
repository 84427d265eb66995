#pragma once

#include <string_view>

#include "common/run_program.h"

namespace talven::process {

/// What --help says of a program.
struct ProgramInfo {
  std::string_view name;
  std::string_view description;
};

/// The whole of a program's main: reads the arguments (--help or --version only), wires the real
/// screen, keyboard, printer and disk, runs `body` and returns the exit status.
int RunProgram(int argc, char** argv, const ProgramInfo& info, ProgramBody body);

}  // namespace talven::process
