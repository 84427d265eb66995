// Every program, failed by the printer at every byte of a representative run with each of the
// three printer errors: the error report names the error, the printer has exactly the bytes before
// the failure, no closing notice is shown and no data file changes.
#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "common/notice_text.h"
#include "testing/fakes.h"
#include "tests/scenarios.h"

namespace talven::testing {
namespace {

struct Outcome {
  int status;
  std::string printed;
  std::string screen;
  std::map<std::string, std::string> files_before;
  std::map<std::string, std::string> files_after;
};

// Runs on a disk in memory: thousands of runs need no temporary directories.
Outcome RunScenario(const Scenario& scenario, size_t fail_at = static_cast<size_t>(-1),
                    PrinterStatus status = PrinterStatus::kOk) {
  Screen screen;
  ScriptedKeys keys(scenario.keys);
  RecordingPort port;
  RecordingSleeper sleeper;
  MemoryDisk disk;
  for (const auto& [name, bytes] : scenario.files) disk.files()[name] = bytes;
  Console console(screen, keys);
  PrinterChannel printer(port);
  TextFile file(disk);
  Machine machine{console, printer, file, sleeper};
  if (status != PrinterStatus::kOk) port.FailAt(fail_at, status);

  Outcome outcome;
  outcome.files_before = disk.files();
  std::string message;
  outcome.status = RunBody(machine, scenario.body, &message);
  outcome.printed = port.bytes();
  for (int row = 0; row < Screen::kRows; ++row) outcome.screen += screen.RowText(row) + "\n";
  outcome.files_after = disk.files();
  return outcome;
}

// Each file is either as it was or as the complete run leaves it: never half written.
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

class FaultSweep : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultSweep, EveryByteWithEveryPrinterError) {
  const struct {
    PrinterStatus status;
    const char* report;
  } errors[] = {{PrinterStatus::kOutOfPaper, "Error 27  at pgm-ctr:"},
                {PrinterStatus::kIoError, "Error 57  at pgm-ctr:"},
                {PrinterStatus::kTimeout, "Error 24  at pgm-ctr:"}};
  const Scenario& scenario = GetParam();
  Outcome clean = RunScenario(scenario);
  ASSERT_EQ(clean.status, 0) << scenario.name;
  ASSERT_FALSE(clean.printed.empty()) << scenario.name;
  int failures = 0;
  for (size_t k = 0; k < clean.printed.size() && failures < 5; ++k) {
    for (const auto& error : errors) {
      Outcome run = RunScenario(scenario, k, error.status);
      bool ok = run.status == 1 && run.printed == clean.printed.substr(0, k) &&
                run.screen.find(error.report) != std::string::npos &&
                run.screen.find(kNoticeText.year) == std::string::npos &&
                FilesIntact(run.files_before, run.files_after, clean.files_after);
      if (!ok) {
        ++failures;
        ADD_FAILURE() << scenario.name << " failed at byte " << k << " with " << error.report
                      << ": status " << run.status << ", " << run.printed.size()
                      << " bytes printed\n"
                      << run.screen;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, FaultSweep, ::testing::ValuesIn(AllScenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           std::string name;
                           for (char c : info.param.name) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace talven::testing
