#include "common/text_ops.h"

#include <algorithm>

namespace talven {

std::string Left(std::string_view text, Number n, Where where) {
  int count = RoundToInt(n);
  if (count < 0) RaiseError(err::kIllegalCall, where);
  return std::string(text.substr(0, std::min<size_t>(count, text.size())));
}

std::string Right(std::string_view text, Number n, Where where) {
  int count = RoundToInt(n);
  if (count < 0) RaiseError(err::kIllegalCall, where);
  size_t take = std::min<size_t>(count, text.size());
  return std::string(text.substr(text.size() - take));
}

std::string Mid(std::string_view text, Number p, Number n, Where where) {
  int position = RoundToInt(p);
  int count = RoundToInt(n);
  if (position < 1 || count < 0) RaiseError(err::kIllegalCall, where);
  size_t start = static_cast<size_t>(position) - 1;
  if (start >= text.size()) return "";
  return std::string(text.substr(start, std::min<size_t>(count, text.size() - start)));
}

std::string Mid(std::string_view text, Number p, Where where) {
  int position = RoundToInt(p);
  if (position < 1) RaiseError(err::kIllegalCall, where);
  size_t start = static_cast<size_t>(position) - 1;
  if (start >= text.size()) return "";
  return std::string(text.substr(start));
}

std::string Chr(Number c, Where where) {
  int code = RoundToInt(c);
  if (code < 0 || code > 255) RaiseError(err::kIllegalCall, where);
  return std::string(1, static_cast<char>(code));
}

}  // namespace talven
