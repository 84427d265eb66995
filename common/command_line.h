#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talven {

/// What the arguments of a program ask for.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  std::vector<std::string> operands;  ///< for kRun
  std::string error;                  ///< for kUsageError: what was wrong, without the name
};

/// Reads the arguments that follow the program's name as GNU programs do, in order: --help or
/// -h asks for the help and --version for the version at once; "--" ends the options; any other
/// argument that begins with "-" (but "-" alone) is an unknown option ("unrecognized option
/// '--bogus'", "invalid option -- 'V'"); the rest are operands, of which `least` to `most` are
/// taken ("missing operand", "extra operand 'x'") and none may be empty.
CommandLine ReadCommandLine(const std::vector<std::string_view>& args, size_t least, size_t most);

}  // namespace talven
