#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "render/font_face.h"

namespace talven::render {

/// How to draw each soft font, by its font ID.
using FontMap = std::map<int, FontFace>;

/// The largest font map that is read, in bytes: a real one is a few KB.
constexpr size_t kMostFontMapBytes = size_t{1} << 20;

/// Reads a font map: one font per line, `#` starts a comment, blank lines are skipped.
///   ID fixed PITCH POINTS [WEIGHT] [FAMILY...]
///   ID proportional POINTS [WEIGHT] [FAMILY...]
/// On a malformed line returns false and sets `error` to "line N: what is wrong".
bool ParseFontMap(std::string_view text, FontMap& map, std::string& error);

}  // namespace talven::render
