#pragma once

#include <array>
#include <string>
#include <string_view>

namespace talven::terminal {

/// What is written to the terminal for the glyph of each byte of the PC character set.
using GlyphForms = std::array<std::string, 256>;

/// The character set of the user's locale (LC_CTYPE from the environment), as
/// nl_langinfo(CODESET) names it; the program's own locale is left as it is.
std::string LocaleCodeset();

/// True for the names of UTF-8.
bool IsUtf8(std::string_view codeset);

/// The glyph forms for a terminal of `codeset`: UTF-8 as it stands; for another character set
/// its own byte where it has the glyph (through iconv), else a plain ASCII character that looks
/// alike. Every form is one character wide, and none holds a control byte or a byte from 0x80
/// to 0x9F, which an 8-bit terminal takes for a C1 control.
GlyphForms GlyphFormsFor(std::string_view codeset);

}  // namespace talven::terminal
