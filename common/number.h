#pragma once

#include <string>
#include <string_view>

#include "common/run_error.h"

namespace talven {

/// Every numeric value of the suite: an IEEE 754 single-precision number.
using Number = float;

/// The text form of a number: a sign position ("-" or a blank), then up to 16 significant digits
/// of the exact stored value, in plain or exponent form; never a trailing blank.
std::string NumberText(Number x);

/// Reads a number from the start of `text` (leading blanks, tabs and line feeds skipped): decimal
/// with optional exponent (E or D), or "&H", "&O", "&Q", "&B", "&" followed by an octal digit.
/// Anything that is not a number gives 0. A value beyond single precision raises error 6.
Number ReadNumber(std::string_view text, Where where = Where::current());

/// Rounds to the nearest whole number, a half going to the even neighbour; saturates at the int
/// range so that no conversion is undefined.
int RoundToInt(Number x);

/// The whole part: rounds down (2.5 gives 2, -2.5 gives -3); saturates like RoundToInt.
int WholePart(Number x);

}  // namespace talven
