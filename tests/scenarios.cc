#include "tests/scenarios.h"

#include <cctype>

#include "cmdsend/programs.h"
#include "envelope/kovin2.h"
#include "frames/programs.h"
#include "rulers/programs.h"
#include "setup/programs.h"

namespace talven::testing {

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

std::string ScenarioTestName(const ::testing::TestParamInfo<Scenario>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

std::vector<Scenario> AllScenarios() {
  std::string merlox;
  for (int i = 1; i <= 150; ++i) merlox += "&l" + std::to_string(i) + "D\r\n";
  // The recipient dialogue with every default and the two lines D and E.
  const std::string recipient = "\n\n\n\n\nD\nE\n\n\n\n\n";
  const std::string retadd = "\"5\"\r\n\"A\"\r\n\"B\"\r\n\"C\"\r\n\"\"\r\n";
  return {
      {"BOXFRAME", RunBoxframe, "", {}},
      {"VELDRA3", RunVeldra3, "5\r", {}},
      {"FONTPICK", RunFontpick, "12\r", {}},
      {"TARRIN", RunTarrin, "35\r12\r34\r10\r7\r0\r", {{"MERLOX", merlox}}},
      {"SETUP", RunSetup, "fonts\r", {{"FONTS.SUP", "&l6D\r\n(s10H\r\n*p300X\r\n"}}},
      {"MIRELA", RunMirela, "12\n5\n", {}},
      {"MIRELO", RunMirelo, "", {}},
      {"KOVIN2 typed and saved, printed twice",
       RunKovin2,
       "9\n1\n5\nA\nB\nC\n\n" + recipient + "Y\n\n",
       {{"RETADD", "old"}}},
      {"KOVIN2 typed", RunKovin2, "9\n2\n5\nA\nB\nC\n\n" + recipient + "\n", {}},
      {"KOVIN2 from RETADD", RunKovin2, "\n3\n" + recipient + "\n", {{"RETADD", retadd}}},
      {"KOVIN2 without return address", RunKovin2, "9\n4\n" + recipient + "\n", {}},
  };
}

}  // namespace talven::testing
