#include "tests/scenario_runner.h"

#include "common/screen.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::testing {

Outcome RunScenario(const Scenario& scenario, const std::string* keys, size_t fail_at,
                    PrinterStatus status, const DiskFaults& faults) {
  MemoryDisk disk;
  for (const auto& [name, bytes] : scenario.files) disk.files()[name] = bytes;
  for (const auto& [name, error] : faults.failing_names) disk.FailName(name, error);
  disk.FillAfter(faults.capacity);
  TestMachine machine(disk, keys ? *keys : scenario.keys);
  if (status != PrinterStatus::kOk) machine.port().FailAt(fail_at, status);

  Outcome outcome;
  outcome.files_before = disk.files();
  outcome.status = machine.Run(scenario.body);
  outcome.message = machine.message();
  outcome.printed = machine.printed();
  for (int row = 0; row < Screen::kRows; ++row)
    outcome.screen += machine.screen().RowText(row) + "\n";
  outcome.files_after = disk.files();
  return outcome;
}

bool FilesIntact(const std::map<std::string, std::string>& before,
                 const std::map<std::string, std::string>& after,
                 const std::map<std::string, std::string>& complete) {
  for (const auto& [name, bytes] : after) {
    auto was = before.find(name);
    auto done = complete.find(name);
    bool as_before = was != before.end() && was->second == bytes;
    bool as_complete = done != complete.end() && done->second == bytes;
    if (!as_before && !as_complete) return false;
  }
  return after.size() >= before.size();
}

}  // namespace talven::testing
