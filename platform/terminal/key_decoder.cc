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
// The SS3 keys a terminal sends: arrows, Home, End, F1 to F4.
constexpr std::string_view kSs3Finals = "ABCDHFPQRS";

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

void KeyDecoder::SequenceKey(Key::Kind kind, std::vector<Key>& keys) {
  if (!late_tail_) keys.push_back({kind});
}

void KeyDecoder::Ground(unsigned char byte, std::vector<Key>& keys) {
  late_tail_ = false;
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

// The first bytes of a read after the wait cut a sequence off: where they continue it, the
// sequence is taken up again so that its tail is swallowed.
void KeyDecoder::LateTail(std::string_view bytes) {
  State late = late_;
  late_ = State::kGround;
  if (bytes.empty() || state_ != State::kGround) return;
  late_tail_ = true;
  auto first = static_cast<unsigned char>(bytes[0]);
  switch (late) {
    case State::kEsc:
      if (first == '[') {
        state_ = State::kEsc;  // the '[' then opens the sequence
      } else if (first == 'O' && bytes.size() >= 2 &&
                 kSs3Finals.find(bytes[1]) != std::string_view::npos) {
        state_ = State::kEsc;
      }
      break;
    case State::kCsi:
    case State::kCsiWithParameters:
    case State::kLinuxFunction:
    case State::kSs3:
      if (IsParameter(first) || IsIntermediate(first) || IsFinal(first)) state_ = late;
      break;
    case State::kGround:
      break;
  }
  if (state_ == State::kGround) late_tail_ = false;
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<Key>& keys) {
  LateTail(bytes);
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
          if (byte == 'D' && state_ == State::kCsi) SequenceKey(Key::Kind::kLeft, keys);
          state_ = State::kGround;
          late_tail_ = false;
        } else {
          // Not part of a control sequence: the sequence is dropped and the byte is a key.
          state_ = State::kGround;
          Ground(byte, keys);
        }
        break;
      case State::kLinuxFunction:
        // F1 to F5 of the Linux console: ESC [ [ and a letter.
        state_ = State::kGround;
        late_tail_ = false;
        if (!IsFinal(byte)) Ground(byte, keys);
        break;
      case State::kSs3:
        if (IsParameter(byte)) {
          state_ = State::kCsiWithParameters;  // a modified key: swallowed like a CSI one
        } else {
          if (byte == 'D') SequenceKey(Key::Kind::kLeft, keys);
          state_ = State::kGround;
          late_tail_ = false;
        }
        break;
    }
  }
}

void KeyDecoder::Timeout(std::vector<Key>& keys) {
  if (state_ == State::kEsc) keys.push_back({Key::Kind::kEsc});
  late_ = state_;
  state_ = State::kGround;
}

}  // namespace talven::terminal
