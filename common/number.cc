#include "common/number.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace talven {
namespace {

constexpr int kMaxDigits = 18;
constexpr int kMaxDecimalExponent = 306;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string StripFraction(std::string digits_with_point) {
  if (digits_with_point.find('.') == std::string::npos) return digits_with_point;
  while (digits_with_point.back() == '0') digits_with_point.pop_back();
  if (digits_with_point.back() == '.') digits_with_point.pop_back();
  return digits_with_point;
}

std::string MagnitudeText(double m) {
  char buf[64];
  if (m == std::floor(m) && m < 1e16) {
    std::snprintf(buf, sizeof buf, "%.0f", m);
    return buf;
  }
  // A float widened to double is exact, and printf rounds exactly (ties to even), so these are
  // the 16 significant digits of the stored value.
  std::snprintf(buf, sizeof buf, "%.15e", m);
  std::string s = buf;
  std::string digits = s.substr(0, 1) + s.substr(2, 15);
  int exponent = std::atoi(s.c_str() + 18);
  if (exponent >= 0 && exponent <= 15) {
    return StripFraction(digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1));
  }
  if (exponent == -1) return StripFraction("." + digits);
  std::snprintf(buf, sizeof buf, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return StripFraction(digits.substr(0, 1) + "." + digits.substr(1)) + buf;
}

int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

// "&H", "&O", "&Q", "&B" or "&" and an octal digit: a 16-bit pattern read as a signed number.
Number ReadBasedNumber(std::string_view text, size_t i) {
  int base = 8;
  if (i < text.size()) {
    switch (text[i]) {
      case 'H':
      case 'h':
        base = 16;
        ++i;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        ++i;
        break;
      case 'B':
      case 'b':
        base = 2;
        ++i;
        break;
      default:
        break;
    }
  }
  uint32_t value = 0;
  bool any = false;
  for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
    value = value * base + DigitValue(text[i]);
    any = true;
    if (value > 0xFFFF) return 0;
  }
  if (!any) return 0;
  return static_cast<Number>(static_cast<int16_t>(static_cast<uint16_t>(value)));
}

}  // namespace

std::string NumberText(Number x) {
  if (x == 0 || std::isnan(x)) return " 0";
  double m = std::fabs(static_cast<double>(x));
  if (std::isinf(m)) m = FLT_MAX;  // cannot be stored: overflow is raised before
  return (x < 0 ? "-" : " ") + MagnitudeText(m);
}

Number ReadNumber(std::string_view text, Where where) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (i < text.size() && text[i] == '&') return ReadBasedNumber(text, i + 1);

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t mantissa = 0;
  int digit_count = 0;
  int scale = 0;  // digits behind the point
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digit_count) {
    if (digit_count < kMaxDigits) mantissa = mantissa * 10 + (text[i] - '0');
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digit_count, ++scale) {
      if (digit_count < kMaxDigits) mantissa = mantissa * 10 + (text[i] - '0');
    }
  }
  if (digit_count == 0 || digit_count > kMaxDigits) return 0;

  int exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    if (i >= text.size() || !IsDigit(text[i])) return 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  int decimal_exponent = exponent - scale;
  if (decimal_exponent < -kMaxDecimalExponent || decimal_exponent > kMaxDecimalExponent) return 0;

  // Scaled in extended precision (64-bit mantissa), rounded to single when stored.
  long double value = static_cast<long double>(mantissa);
  long double power = std::pow(10.0L, std::abs(decimal_exponent));
  value = decimal_exponent < 0 ? value / power : value * power;
  if (value > static_cast<long double>(FLT_MAX)) {
    // Values just above the largest float still round down to it.
    float rounded = static_cast<float>(value);
    if (std::isinf(rounded)) RaiseError(err::kOverflow, where);
    return negative ? -rounded : rounded;
  }
  Number result = static_cast<Number>(value);
  return negative ? -result : result;
}

int RoundToInt(Number x) {
  if (std::isnan(x)) return 0;
  double r = std::nearbyint(static_cast<double>(x));
  if (r >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (r <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

int WholePart(Number x) {
  if (std::isnan(x)) return 0;
  double r = std::floor(static_cast<double>(x));
  if (r >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (r <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

}  // namespace talven
