#pragma once

#include <span>
#include <string_view>

#include "common/number.h"

namespace talven::cmdsend {

/// A command that carries a value: the sender asks for it and sends ESC, the prefix, the typed
/// answer and the final letter.
struct ParameterCommand {
  int number;
  /// Lines shown before the question (most commands have none), followed by an empty line.
  std::span<const std::string_view> screen_text;
  std::string_view prompt;
  std::string_view prefix;
  std::string_view final_letter;
  /// An empty answer sends nothing and starts the cycle again.
  bool empty_answer_starts_over;
};

/// The parameter command whose number equals `number` exactly (34.4 is not 34), or nullptr.
const ParameterCommand* FindParameterCommand(Number number);

/// All parameter commands, in the order of their numbers.
std::span<const ParameterCommand> ParameterCommands();

}  // namespace talven::cmdsend
