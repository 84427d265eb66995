#include "testing/fakes.h"

#include <cctype>
#include <stdexcept>

namespace talven::testing {

void ScriptedKeys::Type(std::string_view script) {
  for (char c : script) {
    uint8_t byte = static_cast<uint8_t>(c);
    switch (byte) {
      case '\r':
      case '\n': keys_.push_back({Key::Kind::kEnter}); break;
      case '\b': keys_.push_back({Key::Kind::kBackspace}); break;
      case 0x1b: keys_.push_back({Key::Kind::kEsc}); break;
      case 0x01: keys_.push_back({Key::Kind::kLeft}); break;
      default:
        keys_.push_back({byte >= 32 && byte <= 126 ? Key::Kind::kChar : Key::Kind::kOther, byte});
    }
  }
}

Key ScriptedKeys::Next() {
  if (keys_.empty()) return {Key::Kind::kEndOfInput};
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

PortResult RecordingPort::Write(std::string_view bytes) {
  ++writes_;
  size_t before = bytes_.size();
  if (fail_at_ < before + bytes.size()) {
    size_t accepted = fail_at_ > before ? fail_at_ - before : 0;
    bytes_.append(bytes.substr(0, accepted));
    return {accepted, fail_status_};
  }
  bytes_.append(bytes);
  return {bytes.size(), PrinterStatus::kOk};
}

std::string Hex(std::string_view hex) {
  std::string bytes;
  int high = -1;
  for (char c : hex) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw std::invalid_argument("not hex");
    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

}  // namespace talven::testing
