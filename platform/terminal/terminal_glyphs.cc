#include "platform/terminal/terminal_glyphs.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cctype>

#include "common/cp437.h"

namespace talven::terminal {
namespace {

// The ASCII look-alike of each glyph outside printable ASCII: the control bytes' glyphs (0 to
// 31), the house (127), then bytes 128 to 255 (accented letters, shades, box drawing, blocks,
// Greek letters and signs).
constexpr std::string_view kControlLookAlikes = " oo****.ooooodd*><|!PS_|^v><L-^v";
constexpr char kHouseLookAlike = '^';
constexpr std::string_view kUpperLookAlikes =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 0x80 to 0x9F
    "aiounNao?--%%!<>.:#|++++++|+++++"   // 0xA0 to 0xBF
    "++++-++++++++=+++++++++++++#_[]^"   // 0xC0 to 0xDF
    "aBGpSsutFTOd8fen=+><()/~o..vn2# ";  // 0xE0 to 0xFF
static_assert(kControlLookAlikes.size() == 32 && kUpperLookAlikes.size() == 128);

std::string Utf8Of(unsigned char byte) {
  std::string form;
  AppendGlyphUtf8(byte, form);
  return form;
}

char LookAlike(unsigned char byte) {
  if (byte < 32) return kControlLookAlikes[byte];
  if (byte == 127) return kHouseLookAlike;
  if (byte >= 128) return kUpperLookAlikes[byte - 128];
  return static_cast<char>(byte);
}

// The glyph in `codeset` as one byte that an 8-bit terminal shows, or empty.
std::string Converted(iconv_t converter, const std::string& utf8) {
  if (converter == reinterpret_cast<iconv_t>(-1)) return "";
  char in_buffer[8];
  char out_buffer[8];
  utf8.copy(in_buffer, sizeof in_buffer);
  char* in = in_buffer;
  size_t in_left = utf8.size();
  char* out = out_buffer;
  size_t out_left = sizeof out_buffer;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1)) return "";
  if (in_left != 0 || out - out_buffer != 1) return "";  // none, or wider than one byte
  auto byte = static_cast<unsigned char>(out_buffer[0]);
  if (byte < 0x20 || (byte >= 0x7F && byte <= 0x9F)) return "";
  return std::string(1, out_buffer[0]);
}

}  // namespace

std::string LocaleCodeset() {
  locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";  // the C locale's
  std::string codeset = nl_langinfo_l(CODESET, user);
  freelocale(user);
  return codeset;
}

bool IsUtf8(std::string_view codeset) {
  std::string name;
  for (char c : codeset) {
    if (c != '-' && c != '_') name.push_back(static_cast<char>(std::toupper(c)));
  }
  return name == "UTF8";
}

GlyphForms GlyphFormsFor(std::string_view codeset) {
  GlyphForms forms;
  if (IsUtf8(codeset)) {
    for (int byte = 0; byte < 256; ++byte) forms[byte] = Utf8Of(static_cast<unsigned char>(byte));
    return forms;
  }
  iconv_t converter = iconv_open(std::string(codeset).c_str(), "UTF-8");
  for (int byte = 0; byte < 256; ++byte) {
    auto b = static_cast<unsigned char>(byte);
    if (b >= 32 && b < 127) {
      forms[byte] = std::string(1, static_cast<char>(b));
      continue;
    }
    forms[byte] = Converted(converter, Utf8Of(b));
    if (forms[byte].empty()) forms[byte] = std::string(1, LookAlike(b));
  }
  if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
  return forms;
}

}  // namespace talven::terminal
