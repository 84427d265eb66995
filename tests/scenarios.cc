#include "tests/scenarios.h"

#include "cmdsend/programs.h"
#include "frames/programs.h"
#include "setup/programs.h"

namespace talven::testing {

std::vector<Scenario> AllScenarios() {
  std::string merlox;
  for (int i = 1; i <= 150; ++i) merlox += "&l" + std::to_string(i) + "D\r\n";
  return {
      {"BOXFRAME", RunBoxframe, "", {}},
      {"VELDRA3", RunVeldra3, "5\r", {}},
      {"FONTPICK", RunFontpick, "12\r", {}},
      {"TARRIN", RunTarrin, "35\r12\r34\r10\r7\r0\r", {{"MERLOX", merlox}}},
      {"SETUP", RunSetup, "fonts\r", {{"FONTS.SUP", "&l6D\r\n(s10H\r\n*p300X\r\n"}}},
  };
}

}  // namespace talven::testing
