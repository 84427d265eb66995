#include "common/command_line.h"

namespace talven {

CommandLine ReadCommandLine(const std::vector<std::string_view>& args, size_t least, size_t most) {
  CommandLine line;
  const auto refuse = [&line](std::string error) {
    line.action = CommandLine::Action::kUsageError;
    line.error = std::move(error);
    line.operands.clear();
    return line;
  };
  bool options_ended = false;
  for (const std::string_view arg : args) {
    if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--help" || arg == "-h") return {CommandLine::Action::kHelp, {}, {}};
      if (arg == "--version") return {CommandLine::Action::kVersion, {}, {}};
      if (arg == "--") {
        options_ended = true;
        continue;
      }
      if (arg[1] == '-') return refuse("unrecognized option '" + std::string(arg) + "'");
      return refuse("invalid option -- '" + std::string(arg.substr(1, 1)) + "'");
    }
    if (arg.empty()) return refuse("an operand is empty");
    if (line.operands.size() == most) return refuse("extra operand '" + std::string(arg) + "'");
    line.operands.emplace_back(arg);
  }
  if (line.operands.size() < least) return refuse("missing operand");
  return line;
}

}  // namespace talven
