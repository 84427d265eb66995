// Number reading never crashes, and the number text of what it reads reads back as the same value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  talven::Number value;
  try {
    value = talven::ReadNumber(text);
  } catch (const talven::RunError& error) {
    if (error.number() != 6) std::abort();
    return 0;
  }
  if (!std::isfinite(value)) std::abort();
  std::string shown = talven::NumberText(value);
  if (shown.size() > 24 || (shown[0] != ' ' && shown[0] != '-')) std::abort();
  if (talven::ReadNumber(shown) != value) std::abort();
  return 0;
}
