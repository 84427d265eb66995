#include "common/run_program.h"

namespace talven {

int RunBody(Machine& machine, ProgramBody body, std::string* message) {
  int status = kExitNormal;
  try {
    body(machine);
    machine.file.Close();
  } catch (const RunError& error) {
    machine.file.Abandon();
    machine.console.ShowErrorReport(error);
    status = kExitErrorReport;
  } catch (const InputEnded& ended) {
    machine.file.Abandon();
    *message = ended.what();
    status = kExitInputEnded;
  }
  machine.console.Present();
  return status;
}

}  // namespace talven
