#pragma once

#include <map>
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

}  // namespace talven::testing
