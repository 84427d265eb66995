// Every program, failed by the printer at every byte of a representative run with each of the
// three printer errors: the error report names the error and is the last line on the screen
// (nothing is asked after it), the printer has exactly the bytes before the failure, no closing
// notice is shown and no data file changes.
#include <gtest/gtest.h>

#include <map>

#include "common/notice_text.h"
#include "tests/scenario_runner.h"
#include "tests/scenarios.h"

namespace talven::testing {
namespace {

class FaultSweep : public ::testing::TestWithParam<Scenario> {};

std::string LastLine(const std::string& screen) {
  size_t end = screen.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  size_t start = screen.rfind('\n', end);
  return screen.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start + 1));
}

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
      Outcome run = RunScenario(scenario, nullptr, k, error.status);
      bool ok = run.status == 1 && run.printed == clean.printed.substr(0, k) &&
                LastLine(run.screen).starts_with(error.report) &&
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
                         ScenarioTestName);

}  // namespace
}  // namespace talven::testing
