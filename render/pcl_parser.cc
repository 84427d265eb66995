#include "render/pcl_parser.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace talven::render {
namespace {

constexpr char kEscape = 27;
// Values beyond any PCL range are kept finite; the interpreter rejects them by range.
constexpr double kValueCeiling = 1e12;
constexpr int kMaxDecimals = 9;

bool IsParameterChar(unsigned char c) { return c >= 0x21 && c <= 0x2F; }
bool IsTwoCharCode(unsigned char c) { return c >= 0x30 && c <= 0x7E; }
bool IsGroupChar(unsigned char c) { return c >= 0x60 && c <= 0x7E; }
bool IsFinalTerminator(unsigned char c) { return c >= 0x40 && c <= 0x5E; }
bool IsValueFieldByte(unsigned char c) { return c >= 0x20 && c <= 0x3F; }

constexpr std::string_view kUniversalExit = "\x1b%-12345X";

/// Commands followed by a counted block of data bytes: ...W (but for the DeskJet's print mode,
/// ESC &k#W, which has none), a raster plane (*b#V) and transparent print data (&p#X).
bool TakesData(const PclCommand& command) {
  const bool print_mode = command.parameter == '&' && command.group == 'k';
  return (command.terminator == 'W' && !print_mode) ||
         (command.parameter == '*' && command.group == 'b' && command.terminator == 'V') ||
         (command.parameter == '&' && command.group == 'p' && command.terminator == 'X');
}

bool IsUniversalExit(const PclCommand& command) {
  return command.parameter == '%' && command.group == 0 && command.terminator == 'X' &&
         command.value == -12345;
}

bool IsHpgl2Entry(const PclCommand& command) {
  return command.parameter == '%' && command.group == 0 && command.terminator == 'B';
}

bool StartsWithPjl(std::string_view text) {
  if (text.size() < 4 || text[0] != '@') return false;
  for (size_t i = 1; i < 4; ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != "@PJL"[i]) return false;
  }
  return true;
}

/// The length of the job-control lines (each "@PJL ..." through its line feed) at the start.
size_t PjlLength(std::string_view text) {
  size_t pos = 0;
  while (StartsWithPjl(text.substr(pos))) {
    const size_t end = text.find('\n', pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
  }
  return pos;
}

/// The length of an HP-GL/2 block: everything up to the next ESC %#A (back to PCL) or
/// universal exit, or to the end.
size_t Hpgl2Length(std::string_view text) {
  for (size_t pos = text.find("\x1b%"); pos != std::string_view::npos;
       pos = text.find("\x1b%", pos + 1)) {
    size_t end = pos + 2;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                 text[end] == '-' || text[end] == '+')) {
      ++end;
    }
    if (end < text.size() && (text[end] == 'A' || text[end] == 'X')) return pos;
  }
  return text.size();
}

/// The value field between the group character and a terminator.
class ValueField {
 public:
  /// Takes one byte of the field; false when the byte does not belong to it.
  bool Take(unsigned char c) {
    if (c == ' ') return true;  // blanks anywhere in the field are skipped
    if (!ended_) {
      if ((c == '+' || c == '-') && !started_) {
        negative_ = c == '-';
        signed_ = true;
        started_ = true;
        return true;
      }
      if (c >= '0' && c <= '9') {
        AddDigit(c - '0');
        started_ = true;
        return true;
      }
      if (c == '.' && !decimal_point_) {
        decimal_point_ = true;
        started_ = true;
        return true;
      }
    }
    if (IsValueFieldByte(c)) {
      ended_ = true;  // a stray sign, point or colon ends the number; the rest is skipped
      return true;
    }
    return false;
  }

  double Value() const { return negative_ ? -magnitude_ : magnitude_; }
  bool Signed() const { return signed_; }

 private:
  void AddDigit(int digit) {
    if (!decimal_point_) {
      magnitude_ = std::min(magnitude_ * 10 + digit, kValueCeiling);
    } else if (decimals_ < kMaxDecimals) {
      ++decimals_;
      magnitude_ += digit * std::pow(10.0, -decimals_);
    }
  }

  double magnitude_ = 0;
  int decimals_ = 0;
  bool negative_ = false;
  bool signed_ = false;
  bool started_ = false;
  bool decimal_point_ = false;
  bool ended_ = false;
};

class Parser {
 public:
  Parser(std::string_view stream, const std::function<void(PclEvent&&)>& sink)
      : in_(stream), sink_(sink) {}

  void Run() {
    while (pos_ < in_.size()) {
      if (in_[pos_] != kEscape) {
        text_.push_back(in_[pos_++]);
        continue;
      }
      FlushText();
      ++pos_;
      if (pos_ == in_.size()) break;
      const auto c = static_cast<unsigned char>(in_[pos_]);
      if (IsParameterChar(c)) {
        ParseParameterized();
      } else if (IsTwoCharCode(c)) {
        sink_(TwoCharEscape{static_cast<char>(c)});
        ++pos_;
      }
      // Otherwise the escape character starts nothing and is dropped: the byte after it
      // (CR of a line end the channel put inside a sequence, or another ESC) acts as usual.
    }
    FlushText();
  }

 private:
  void FlushText() {
    if (text_.empty()) return;
    sink_(TextRun{std::move(text_)});
    text_.clear();
  }

  void ParseParameterized() {
    const char parameter = in_[pos_++];
    char group = 0;
    if (pos_ < in_.size() && IsGroupChar(static_cast<unsigned char>(in_[pos_]))) {
      group = in_[pos_++];
    }
    while (true) {
      ValueField field;
      while (pos_ < in_.size() && field.Take(static_cast<unsigned char>(in_[pos_]))) ++pos_;
      if (pos_ == in_.size()) return;  // cut off before its terminator: nothing executes
      const auto t = static_cast<unsigned char>(in_[pos_]);
      const bool combined = IsGroupChar(t);
      if (!combined && !IsFinalTerminator(t)) return;  // the byte is read again as data
      ++pos_;
      PclCommand command{parameter,     group,          static_cast<char>(combined ? t - 0x20 : t),
                         field.Value(), field.Signed(), {}};
      if (TakesData(command)) TakeData(command);
      if (IsUniversalExit(command)) TakeBlock(command, PjlLength(in_.substr(pos_)));
      if (IsHpgl2Entry(command)) TakeBlock(command, Hpgl2Length(in_.substr(pos_)));
      sink_(std::move(command));
      if (!combined) return;
    }
  }

  void TakeData(PclCommand& command) {
    const double wanted = std::floor(command.value);
    if (wanted <= 0) return;
    const size_t available = in_.size() - pos_;
    const size_t count =
        wanted >= static_cast<double>(available) ? available : static_cast<size_t>(wanted);
    command.data.assign(in_.substr(pos_, count));
    pos_ += count;
  }

  void TakeBlock(PclCommand& command, size_t length) {
    command.data.assign(in_.substr(pos_, length));
    pos_ += length;
  }

  std::string_view in_;
  const std::function<void(PclEvent&&)>& sink_;
  size_t pos_ = 0;
  std::string text_;
};

}  // namespace

void ParsePcl(std::string_view stream, const std::function<void(PclEvent&&)>& sink) {
  Parser(stream, sink).Run();
}

bool IsPclXlStream(std::string_view stream) {
  size_t start = 0;
  while (true) {
    std::string_view rest = stream.substr(start);
    if (rest.substr(0, kUniversalExit.size()) == kUniversalExit) {
      rest.remove_prefix(kUniversalExit.size());
    }
    rest.remove_prefix(PjlLength(rest));
    // The stream header: a binding character ("(", ")" or "'"), a blank, "HP-PCL XL;".
    if (rest.size() >= 11 && (rest[0] == '(' || rest[0] == ')' || rest[0] == '\'') &&
        rest.substr(1, 10) == " HP-PCL XL") {
      return true;
    }
    const size_t next = stream.find(kUniversalExit, start + 1);
    if (next == std::string_view::npos) return false;
    start = next;
  }
}

std::vector<PclEvent> ParsePcl(std::string_view stream) {
  std::vector<PclEvent> events;
  ParsePcl(stream, [&events](PclEvent&& event) { events.push_back(std::move(event)); });
  return events;
}

}  // namespace talven::render
