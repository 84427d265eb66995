#include "platform/printers/shown_setting.h"

namespace talven::printers {
namespace {

// `value` with its control bytes escaped.
std::string EscapeControlBytes(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(value.size());
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += c;
      continue;
    }
    switch (byte) {
      case '\a':
        shown += "\\a";
        break;
      case '\b':
        shown += "\\b";
        break;
      case '\t':
        shown += "\\t";
        break;
      case '\n':
        shown += "\\n";
        break;
      case '\v':
        shown += "\\v";
        break;
      case '\f':
        shown += "\\f";
        break;
      case '\r':
        shown += "\\r";
        break;
      case 0x1b:
        shown += "\\e";
        break;
      default:
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0xf];
    }
  }
  return shown;
}

}  // namespace

std::string ShownSetting(std::string_view value) {
  std::string hidden(value);
  // The authority of "scheme://authority/...": its user information ends at its last '@'.
  const size_t start = hidden.find("://");
  if (start != std::string::npos && start > 0) {
    const size_t authority = start + 3;
    const size_t end = hidden.find_first_of("/?#", authority);
    const size_t at = hidden.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    if (at != std::string::npos && at >= authority) {
      const size_t colon = hidden.find(':', authority);
      if (colon < at) hidden.replace(colon + 1, at - colon - 1, "***");
    }
  }
  return EscapeControlBytes(hidden);
}

}  // namespace talven::printers
