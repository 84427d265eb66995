#include "platform/key_decoder.h"

namespace talven {
namespace {

constexpr unsigned char kEscByte = 27;
constexpr unsigned char kCtrlC = 3;

// The parts of a control sequence: parameter bytes, intermediate bytes, and the final byte
// that ends it.
bool IsParameter(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void KeyDecoder::Ground(unsigned char byte, std::vector<Key>& keys) {
  bool after_cr = after_cr_;
  after_cr_ = byte == '\r';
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
      } else {
        keys.push_back({Key::Kind::kOther, byte});
      }
  }
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<Key>& keys) {
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kGround:
        Ground(byte, keys);
        break;
      case State::kEsc:
        if (byte == '[') {
          state_ = State::kCsi;
        } else if (byte == 'O') {
          state_ = State::kSs3;
        } else {
          // ESC and then another key (Alt with a key, or Esc typed quickly before it).
          keys.push_back({Key::Kind::kEsc});
          state_ = State::kGround;
          Ground(byte, keys);
        }
        break;
      case State::kCsi:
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
  if (state_ == State::kEsc) keys.push_back({Key::Kind::kEsc});
  state_ = State::kGround;
}

}  // namespace talven
