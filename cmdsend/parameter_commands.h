#pragma once

#include <span>
#include <string_view>

#include "common/number.h"

namespace talven::cmdsend {

/// What a parameter command sends once its question is answered.
enum class Sends {
  kComposed,   ///< ESC, the prefix, the typed answer and the final letter
  kListEntry,  ///< the command's entry of the list file; the answer is not used
};

/// A command whose number asks a question first: most compose the command from the answer.
struct ParameterCommand {
  int number;
  /// Lines shown before the question (most commands have none), followed by an empty line.
  std::span<const std::string_view> screen_text;
  std::string_view prompt;
  std::string_view prefix;
  std::string_view final_letter;
  /// An empty answer sends nothing and starts the cycle again.
  bool empty_answer_starts_over;
  Sends sends = Sends::kComposed;
};

/// The parameter command whose number equals `number` exactly (34.4 is not 34), or nullptr.
const ParameterCommand* FindParameterCommand(Number number);

/// All parameter commands, in the order of their numbers.
std::span<const ParameterCommand> ParameterCommands();

}  // namespace talven::cmdsend
