#pragma once

#include <cstdint>
#include <string>

namespace talven::preview {

/// The Unicode character of a byte of the PC character set (code page 437), with the graphic
/// characters of the control codes 1 to 31 and 127; 0 for byte 0.
char32_t Cp437ToUnicode(uint8_t code);

/// The same character as UTF-8; empty for byte 0.
std::string Cp437ToUtf8(uint8_t code);

}  // namespace talven::preview
