#pragma once

#include <string>
#include <string_view>

#include "testing/program_harness.h"

namespace talven::testing {

/// Runs bin/`program` of the build folder in `dir` (which also stands for drive B:) with `input`
/// on standard input and TALVEN_PRINTER set to `printer`; `settings` are further shell
/// assignments put before the command (each ending with a blank). Catches standard output and
/// error; `printed` stays empty (the printer is wherever `printer` says).
ExecutableRun RunWithPrinter(const std::string& program, const std::string& printer,
                             std::string_view input, const ScopedTempDir& dir,
                             const std::string& settings = "");

}  // namespace talven::testing
