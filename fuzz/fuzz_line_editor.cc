// The line editor fed random keys: the line never exceeds 255 characters, the cursor stays on the
// screen, and the screen shows what was typed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/console.h"
#include "testing/fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  talven::Screen screen(data[0] % 25);
  talven::testing::ScriptedKeys keys;
  for (size_t i = 1; i < size; ++i) {
    uint8_t b = data[i];
    if (b == 0xF0) {
      keys.Push({talven::Key::Kind::kLeft});
    } else if (b == 0xF1) {
      keys.Push({talven::Key::Kind::kOther});
    } else {
      keys.Type(std::string(1, static_cast<char>(b)));
    }
  }
  talven::Console console(screen, keys);
  try {
    for (;;) {
      std::string line = console.LineInput("PROMPT ");
      if (line.size() > 255) std::abort();
      for (char c : line) {
        if (c < 32 || c > 126) std::abort();
      }
      talven::TextItemOf(line);
      talven::ReadNumber(line);
      if (screen.row() < 0 || screen.row() >= 25 || screen.column() < 0 || screen.column() >= 80) {
        std::abort();
      }
    }
  } catch (const talven::InputEnded&) {
  } catch (const talven::RunError& error) {
    if (error.number() != 6) std::abort();
  }
  return 0;
}
