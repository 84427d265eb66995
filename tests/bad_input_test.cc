// Every entry of every program fed hostile answers, and an input that ends at every entry: no
// crash (the sanitizers watch the table reads), the program ends in one of its three ways, the
// printer output so far is kept, and no data file is left half written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scenario_runner.h"
#include "tests/scenarios.h"

namespace talven::testing {
namespace {

// The answers of a script, each with its Enter.
std::vector<std::string> Answers(const std::string& keys) {
  std::vector<std::string> answers;
  std::string answer;
  for (char c : keys) {
    answer += c;
    if (c == '\r' || c == '\n') {
      answers.push_back(answer);
      answer.clear();
    }
  }
  if (!answer.empty()) answers.push_back(answer);
  return answers;
}

std::string Join(const std::vector<std::string>& answers, size_t count) {
  std::string keys;
  for (size_t i = 0; i < count && i < answers.size(); ++i) keys += answers[i];
  return keys;
}

std::string HighBytes() {
  std::string bytes;
  for (int b = 128; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

class BadInput : public ::testing::TestWithParam<Scenario> {};

TEST_P(BadInput, InputThatEndsAtEveryEntry) {
  const Scenario& scenario = GetParam();
  Outcome clean = RunScenario(scenario);
  std::vector<std::string> answers = Answers(scenario.keys);
  for (size_t count = 0; count < answers.size(); ++count) {
    // Cut before an answer, and in the middle of one.
    for (const std::string& keys : {Join(answers, count), Join(answers, count) + "12"}) {
      Outcome run = RunScenario(scenario, &keys);
      EXPECT_EQ(run.status, 2) << scenario.name << " cut after " << count << " answers";
      EXPECT_EQ(run.message, "input ended");
      EXPECT_EQ(clean.printed.substr(0, run.printed.size()), run.printed) << scenario.name;
      EXPECT_TRUE(FilesIntact(run.files_before, run.files_after, clean.files_after));
    }
  }
}

TEST_P(BadInput, HostileAnswersAtEveryEntry) {
  const Scenario& scenario = GetParam();
  const std::string hostile[] = {
      std::string(10000, 'A'),
      std::string(10000, '9'),
      "\x01\x02\x03\x04\x05\x06\x07\x09\x0b\x0c\x0e\x1c\x1d\x1e\x1f\x7f",
      HighBytes(),
      "\xc3\x28\xa0\xa1\xe2\x28\xa1\xf0\x90\x28\xbc\xff\xfe",
      "\"\",\"\"\",,,\"",
      "-1E38",
      "&HFFFF",
  };
  std::vector<std::string> answers = Answers(scenario.keys);
  for (size_t i = 0; i < answers.size(); ++i) {
    for (const std::string& answer : hostile) {
      std::vector<std::string> changed = answers;
      changed[i] = answer + "\r";
      std::string keys = Join(changed, changed.size());
      Outcome run = RunScenario(scenario, &keys);
      EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 2)
          << scenario.name << " answer " << i;
      if (run.status == 2) {
        EXPECT_EQ(run.message, "input ended");
      }
      if (run.status == 1) {
        // The only untrapped errors hostile typing can cause here are overflow and the files
        // a typed name does not find.
        EXPECT_TRUE(run.screen.find("Error 6  at") != std::string::npos ||
                    run.screen.find("Error 53  at") != std::string::npos)
            << scenario.name << " answer " << i << "\n"
            << run.screen;
      }
      for (const auto& [name, bytes] : run.files_after) {
        EXPECT_LE(bytes.size(), 5 * (255 + 4) + 1000u) << name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, BadInput, ::testing::ValuesIn(AllScenarios()),
                         ScenarioTestName);

}  // namespace
}  // namespace talven::testing
