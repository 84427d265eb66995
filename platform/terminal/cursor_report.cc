#include "platform/terminal/cursor_report.h"

namespace talven::terminal {
namespace {

// Reads the digits at `pos` into `*value`; false when there are none.
bool ReadDigits(const std::string& bytes, size_t& pos, int* value) {
  size_t start = pos;
  long number = 0;
  while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') {
    if (number < 100000) number = number * 10 + (bytes[pos] - '0');
    ++pos;
  }
  *value = static_cast<int>(number);
  return pos > start;
}

}  // namespace

bool TakeCursorReport(std::string& bytes, int* row, int* column) {
  for (size_t start = bytes.find("\x1b["); start != std::string::npos;
       start = bytes.find("\x1b[", start + 1)) {
    size_t pos = start + 2;
    int r = 0;
    int c = 0;
    if (!ReadDigits(bytes, pos, &r) || pos >= bytes.size() || bytes[pos] != ';') continue;
    ++pos;
    if (!ReadDigits(bytes, pos, &c) || pos >= bytes.size() || bytes[pos] != 'R') continue;
    bytes.erase(start, pos + 1 - start);
    *row = r > 0 ? r - 1 : 0;
    *column = c > 0 ? c - 1 : 0;
    return true;
  }
  return false;
}

}  // namespace talven::terminal
