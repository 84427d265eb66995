#pragma once

#include <string>
#include <string_view>

#include "common/number.h"
#include "common/run_error.h"

namespace talven {

/// The first n characters; n below 0 is error 5, n at or beyond the length gives the whole text.
std::string Left(std::string_view text, Number n, Where where = Where::current());

/// The last n characters, with the same rules as Left.
std::string Right(std::string_view text, Number n, Where where = Where::current());

/// n characters from position p (counted from 1); p below 1 or n below 0 is error 5.
std::string Mid(std::string_view text, Number p, Number n, Where where = Where::current());

/// The rest of the text from position p (counted from 1); p below 1 is error 5.
std::string Mid(std::string_view text, Number p, Where where = Where::current());

/// The one-character text of code c; a code outside 0 to 255 is error 5.
std::string Chr(Number c, Where where = Where::current());

}  // namespace talven
