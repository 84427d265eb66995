// Every program, failed by the printer at every byte of a representative run with each of the
// three printer errors: the error report names the error, the printer has exactly the bytes before
// the failure, no closing notice is shown and no data file changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/notice_text.h"
#include "testing/program_harness.h"
#include "tests/scenarios.h"

namespace talven::testing {
namespace {

std::map<std::string, std::string> Files(const ScopedTempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    files[name] = dir.ReadFile(name);
  }
  return files;
}

struct Outcome {
  int status;
  std::string printed;
  std::string screen;
  std::map<std::string, std::string> files_before;
  std::map<std::string, std::string> files_after;
};

Outcome RunScenario(const Scenario& scenario, size_t fail_at = static_cast<size_t>(-1),
                PrinterStatus status = PrinterStatus::kOk) {
  ProgramHarness h(scenario.keys);
  for (const auto& [name, bytes] : scenario.files) h.dir().WriteFile(name, bytes);
  Outcome run;
  run.files_before = Files(h.dir());
  if (status != PrinterStatus::kOk) h.port().FailAt(fail_at, status);
  run.status = h.Run(scenario.body);
  run.printed = h.printed();
  run.screen = h.ScreenText();
  run.files_after = Files(h.dir());
  return run;
}

TEST(FaultSweep, EveryProgramAtEveryByteWithEveryPrinterError) {
  const struct {
    PrinterStatus status;
    const char* report;
  } errors[] = {{PrinterStatus::kOutOfPaper, "Error 27  at pgm-ctr:"},
                {PrinterStatus::kIoError, "Error 57  at pgm-ctr:"},
                {PrinterStatus::kTimeout, "Error 24  at pgm-ctr:"}};
  for (const Scenario& scenario : AllScenarios()) {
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
                  run.files_after == run.files_before;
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
}

}  // namespace
}  // namespace talven::testing
