/*
 * Runs program bodies inside the test process and built programs as child processes, both against
 * a temporary directory. In process, ProgramHarness puts a disk on its directory and hands it to a
 * TestMachine, which passes the wired devices to RunBody and keeps the ending message. Out of
 * process, RunExecutable picks a printer file, RunWithPrinter builds the Launch and RunProgram
 * carries it out. Member order matters in both classes, since later members are built from earlier
 * ones.
 */
#include "testing/program_harness.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace talven::testing {

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "talven-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real name only after this call.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // A directory left without write permission would keep its entries from being removed; the error
  // codes keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScopedTempDir::WriteFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScopedTempDir::ReadFile(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> Entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::filesystem::path& path)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

TestMachine::TestMachine(Disk& disk, std::string_view keys)
    : keys_(keys),
      console_(screen_, keys_),
      printer_(port_),
      file_(disk),
      machine_{console_, printer_, file_, sleeper_} {}

int TestMachine::Run(ProgramBody body) { return RunBody(machine_, body, &message_); }

std::string TestMachine::ScreenText() const {
  std::string text;
  for (int row = 0; row < Screen::kRows; ++row) text += screen_.RowText(row) + "\n";
  // Stops with one newline left: "A\n\n\n" becomes "A\n", and a blank screen gives "\n".
  while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') {
    text.pop_back();
  }
  return text;
}

ProgramHarness::ProgramHarness(std::string_view keys)
    : disk_(dir_.path().string()), machine_(disk_, keys) {}

int ProgramHarness::Run(ProgramBody body) {
  // The current directory belongs to the whole process, so it is put back even when `body` throws.
  ScopedCurrentDirectory here(dir_.path());
  return machine_.Run(body);
}

ExecutableRun RunWithPrinter(const std::string& program, const std::string& printer,
                             std::string_view input, const ScopedTempDir& dir,
                             const Environment& environment) {
  Launch launch;
  std::istringstream words(program);
  words >> launch.program;
  // Splits at whitespace only; quotes do not group words.
  for (std::string word; words >> word;) launch.arguments.push_back(word);
  launch.directory = dir.path();
  // The drawn targets' paper is letter unless `environment` says otherwise.
  launch.environment = {"PAPERSIZE=letter"};
  // A later assignment replaces an earlier one of the same name, so `environment` can override
  // PAPERSIZE but not the two variables added below.
  launch.environment.insert(launch.environment.end(), environment.begin(), environment.end());
  launch.environment.push_back("TALVEN_DRIVE_B=" + dir.path().string());
  launch.environment.push_back("TALVEN_PRINTER=" + printer);
  return RunProgram(launch, input);
}

ExecutableRun RunExecutable(const std::string& program, std::string_view input,
                            const ScopedTempDir& dir) {
  ExecutableRun run = RunWithPrinter(program, (dir.path() / ".printer").string(), input, dir);
  run.printed = dir.ReadFile(".printer");
  // No printer file counts as nothing printed.
  if (run.printed == "<missing>") run.printed.clear();
  return run;
}

}  // namespace talven::testing
