#pragma once

#include <map>
#include <string>

#include "common/printer_port.h"
#include "tests/scenarios.h"

namespace talven::testing {

/// What one run of a scenario did.
struct Outcome {
  int status;
  std::string message;
  std::string printed;
  std::string screen;
  std::map<std::string, std::string> files_before;
  std::map<std::string, std::string> files_after;
};

/// Faults of the disk in memory: names that fail to open with an error number, and how many
/// bytes fit before writing fails with error 61.
struct DiskFaults {
  std::map<std::string, int> failing_names;
  size_t capacity = static_cast<size_t>(-1);
};

/// Runs a scenario on a disk in memory (thousands of runs need no temporary directories), with
/// `keys` typed in place of the scenario's own when given, and the printer failing at byte
/// `fail_at` with `status` when that is not kOk.
Outcome RunScenario(const Scenario& scenario, const std::string* keys = nullptr,
                    size_t fail_at = static_cast<size_t>(-1),
                    PrinterStatus status = PrinterStatus::kOk, const DiskFaults& faults = {});

/// Each file is either as it was or as the complete run leaves it: never half written.
bool FilesIntact(const std::map<std::string, std::string>& before,
                 const std::map<std::string, std::string>& after,
                 const std::map<std::string, std::string>& complete);

}  // namespace talven::testing
