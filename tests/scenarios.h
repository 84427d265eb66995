#pragma once

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "common/run_program.h"

namespace talven::testing {

/// A representative run of one program: its body, what is typed, and the files it finds.
struct Scenario {
  std::string name;
  ProgramBody body;
  std::string keys;
  std::map<std::string, std::string> files;
};

/// One scenario per program and per main path (every bottom choice of the label maker, every
/// menu path of the envelope printer).
std::vector<Scenario> AllScenarios();

/// Shows a scenario by its name in test output.
void PrintTo(const Scenario& scenario, std::ostream* os);

/// The name of a scenario as a test name: letters, digits and underscores.
std::string ScenarioTestName(const ::testing::TestParamInfo<Scenario>& info);

}  // namespace talven::testing
