// Writes the manual pages' list of printer targets on standard output, from the table the
// programs use: those of this build, or with --every-target all of them. The build runs it to
// write the manual pages (cmake/Manual.cmake).
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/printers/printer_target.h"

int main(int argc, char** argv) {
  const bool every_target = argc == 2 && std::strcmp(argv[1], "--every-target") == 0;
  if (argc > 2 || (argc == 2 && !every_target)) {
    std::fprintf(stderr, "usage: %s [--every-target]\n", argv[0]);
    return 2;
  }
  const std::string manual = talven::printers::PrinterTargetManual(every_target);
  return std::fwrite(manual.data(), 1, manual.size(), stdout) == manual.size() &&
                 std::fflush(stdout) == 0
             ? 0
             : 1;
}
