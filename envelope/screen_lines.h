#pragma once

#include <span>
#include <string_view>

#include "common/console.h"

namespace talven {

/// Lines of a screen, one screen line each; an empty text stands for an empty line.
using ScreenLines = std::span<const std::string_view>;

/// Shows `lines` one after the other, each ended by a line end.
inline void ShowLines(Console& console, ScreenLines lines) {
  for (std::string_view line : lines) console.Print({line});
}

}  // namespace talven
