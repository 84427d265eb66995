#pragma once

#include "common/console.h"
#include "common/keyboard.h"
#include "common/printer_channel.h"
#include "common/text_file.h"

namespace talven {

/// Everything a program body works with: the screen dialogue, the printer channel, file number 1
/// and the pause. `main` wires the real ones; tests wire fakes.
struct Machine {
  Console& console;
  PrinterChannel& printer;
  TextFile& file;
  Sleeper& sleeper;
};

}  // namespace talven
