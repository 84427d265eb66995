#include "testing/printer_run.h"

#include <sys/wait.h>

#include <cstdlib>

#ifndef TALVEN_BIN_DIR
#error "TALVEN_BIN_DIR must name the folder of the built programs"
#endif

namespace talven::testing {

ExecutableRun RunWithPrinter(const std::string& program, const std::string& printer,
                             std::string_view input, const ScopedTempDir& dir,
                             const std::string& settings) {
  const std::string d = dir.path().string();
  dir.WriteFile(".stdin", input);
  std::string command = "cd '" + d + "' && " + settings + "TALVEN_DRIVE_B='" + d +
                        "' TALVEN_PRINTER='" + printer + "' '" TALVEN_BIN_DIR "/" + program +
                        "' < .stdin > .stdout 2> .stderr";
  int raw = std::system(command.c_str());
  ExecutableRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = dir.ReadFile(".stdout");
  run.err = dir.ReadFile(".stderr");
  return run;
}

}  // namespace talven::testing
