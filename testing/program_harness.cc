#include "testing/program_harness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef TALVEN_BIN_DIR
#error "TALVEN_BIN_DIR must name the folder of the built programs"
#endif

namespace talven::testing {

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "talven-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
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

ProgramHarness::ProgramHarness(std::string_view keys)
    : keys_(keys),
      disk_(dir_.path().string()),
      console_(screen_, keys_),
      printer_(port_),
      file_(disk_),
      machine_{console_, printer_, file_, sleeper_} {}

int ProgramHarness::Run(ProgramBody body) {
  // File names without a drive are relative to the current directory: make it the temporary one.
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  int status = RunBody(machine_, body, &message_);
  std::filesystem::current_path(previous);
  return status;
}

std::string ProgramHarness::ScreenText() const {
  std::string text;
  for (int row = 0; row < Screen::kRows; ++row) text += screen_.RowText(row) + "\n";
  while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') {
    text.pop_back();
  }
  return text;
}

ExecutableRun RunWithPrinter(const std::string& program, const std::string& printer,
                             std::string_view input, const ScopedTempDir& dir,
                             const std::string& settings) {
  const std::string d = dir.path().string();
  dir.WriteFile(".stdin", input);
  // The drawn targets' paper is letter unless `settings` say otherwise.
  std::string command = "cd '" + d + "' && PAPERSIZE=letter " + settings + "TALVEN_DRIVE_B='" + d +
                        "' TALVEN_PRINTER='" + printer + "' '" TALVEN_BIN_DIR "/'" + program +
                        " < .stdin > .stdout 2> .stderr";
  int raw = std::system(command.c_str());
  ExecutableRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = dir.ReadFile(".stdout");
  run.err = dir.ReadFile(".stderr");
  return run;
}

ExecutableRun RunExecutable(const std::string& program, std::string_view input,
                            const ScopedTempDir& dir) {
  ExecutableRun run = RunWithPrinter(program, (dir.path() / ".printer").string(), input, dir);
  run.printed = dir.ReadFile(".printer");
  if (run.printed == "<missing>") run.printed.clear();
  return run;
}

int WaitForChild(pid_t pid, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace talven::testing
