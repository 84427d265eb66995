#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace talven::terminal {
namespace {

constexpr unsigned char kEscByte = 27;
constexpr unsigned char kCtrlC = 3;
constexpr int kLocalEscWaitMs = 100;
constexpr int kRemoteEscWaitMs = 500;

// The parts of a control sequence: parameter bytes, intermediate bytes, and the final byte
// that ends it.
bool IsParameter(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// How many continuation bytes follow a UTF-8 lead byte; -1 for a byte that cannot lead.
int Utf8Continuations(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 1;
  if (byte >= 0xE0 && byte <= 0xEF) return 2;
  if (byte >= 0xF0 && byte <= 0xF4) return 3;
  return -1;
}

}  // namespace

int ChooseEscWaitMs(const char* escdelay, bool remote) {
  if (escdelay && *escdelay) {
    char* end = nullptr;
    long value = std::strtol(escdelay, &end, 10);
    if (*end == '\0' && value >= 0) return static_cast<int>(std::clamp(value, 10L, 5000L));
  }
  return remote ? kRemoteEscWaitMs : kLocalEscWaitMs;
}

void KeyDecoder::Ground(unsigned char byte, std::vector<Key>& keys) {
  bool after_cr = after_cr_;
  after_cr_ = byte == '\r';
  if (utf8_left_ > 0) {
    if (byte >= 0x80 && byte <= 0xBF) {
      if (--utf8_left_ == 0) keys.push_back({Key::Kind::kOther, byte, true});
      return;
    }
    utf8_left_ = 0;  // a broken character: what follows is read afresh
  }
  switch (byte) {
    case kEscByte:
      state_ = State::kEsc;
      return;
    case kCtrlC:
      interrupted_ = true;
      return;
    case '\r':
      keys.push_back({Key::Kind::kEnter});
      return;
    case '\n':
      if (!after_cr) keys.push_back({Key::Kind::kEnter});
      return;
    case 8:
    case 127:
      keys.push_back({Key::Kind::kBackspace});
      return;
    default:
      if (byte >= 32 && byte <= 126) {
        keys.push_back({Key::Kind::kChar, byte});
      } else if (byte >= 0x80 && utf8_ && Utf8Continuations(byte) > 0) {
        utf8_left_ = Utf8Continuations(byte);
      } else if (byte >= 0xA0 && !utf8_) {
        keys.push_back({Key::Kind::kOther, byte, true});
      } else {
        keys.push_back({Key::Kind::kOther, byte});
      }
  }
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<Key>& keys) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    switch (state_) {
      case State::kGround:
        Ground(byte, keys);
        break;
      case State::kEsc:
        if (byte == '[') {
          state_ = State::kCsi;
        } else if (byte == 'O') {
          state_ = State::kSs3;
        } else if (byte == kEscByte || i == 0) {
          // A lone ESC, then the next key: it came in a read of its own, so it is the Esc key.
          keys.push_back({Key::Kind::kEsc});
          state_ = State::kGround;
          Ground(byte, keys);
        } else {
          // ESC and a key in one read: the key typed with Alt, which no entry takes.
          keys.push_back({Key::Kind::kOther, byte});
          state_ = State::kGround;
        }
        break;
      case State::kCsi:
        if (byte == '[') {
          state_ = State::kLinuxFunction;
          break;
        }
        [[fallthrough]];
      case State::kCsiWithParameters:
        if (IsParameter(byte) || IsIntermediate(byte)) {
          state_ = State::kCsiWithParameters;
        } else if (IsFinal(byte)) {
          if (byte == 'D' && state_ == State::kCsi) keys.push_back({Key::Kind::kLeft});
          state_ = State::kGround;
        } else {
          // Not part of a control sequence: the sequence is dropped and the byte is a key.
          state_ = State::kGround;
          Ground(byte, keys);
        }
        break;
      case State::kLinuxFunction:
        // F1 to F5 of the Linux console: ESC [ [ and a letter.
        state_ = State::kGround;
        if (!IsFinal(byte)) Ground(byte, keys);
        break;
      case State::kSs3:
        if (IsParameter(byte)) {
          state_ = State::kCsiWithParameters;  // a modified key: swallowed like a CSI one
        } else {
          if (byte == 'D') keys.push_back({Key::Kind::kLeft});
          state_ = State::kGround;
        }
        break;
    }
  }
}

void KeyDecoder::Timeout(std::vector<Key>& keys) {
  // What comes next is read afresh: a late tail is typed, as it is in any curses program.
  if (state_ == State::kEsc) keys.push_back({Key::Kind::kEsc});
  state_ = State::kGround;
}

}  // namespace talven::terminal
