#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talven {

/// The Unicode character that shows the glyph of a byte in the PC character set (code page
/// 437), the glyphs of the control bytes 0 to 31 and 127 included.
char32_t Cp437ToUnicode(uint8_t byte);

/// Appends the UTF-8 form of the glyph of `byte` to `out`.
void AppendGlyphUtf8(uint8_t byte, std::string& out);

/// The UTF-8 form of the glyphs of `bytes`.
std::string GlyphsToUtf8(std::string_view bytes);

}  // namespace talven
