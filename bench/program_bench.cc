// Whole scripted runs: a built program against a program that only starts and writes the same
// bytes with one call, and the count of printer writes per run (one per printer statement).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/run_program.h"
#include "disklabel/programs.h"
#include "rulers/programs.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

extern char** environ;

namespace talven {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  const char* program;
  const char* input;
};

// The label: fonts from FNUM, a one-line title, the files of B:KWF in the listing's order.
const ProgramRun kRuns[] = {
    {"MIRELA", "12\n5\n"},
    {"VELDRA5", "\n1\n3\n\nABC\n2\n\nq\n"},
};

const char kListing[] =
    "\r\n Volume in drive B has no label\r\n Directory of  B:\\\r\n\r\n"
    "A        TXT      1024  1-02-90  12:00p\r\n"
    "B                   12  1-02-90  12:00p\r\n"
    "C        EXE     25307  3-17-87  12:00p\r\n"
    "        3 File(s)    123904 bytes free\r\n";

fs::path WorkDir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("talven-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    std::ofstream(d / "FNUM", std::ios::binary) << "\"5\"\r\n\"0\"\r\n";
    std::ofstream(d / "KWF", std::ios::binary) << kListing;
    fs::current_path(d);  // the programs find their files in the current directory
    return d;
  }();
  return dir;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Starts `argv` with standard input from `input` and output to /dev/null; waits for it.
void Spawn(const std::vector<std::string>& argv, const fs::path& input,
           const std::string& printer) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::string target = "TALVEN_PRINTER=" + printer;
  std::vector<char*> env{const_cast<char*>(target.c_str()), const_cast<char*>("LANG=C.UTF-8"),
                         const_cast<char*>("TALVEN_DRIVE_B=."), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) std::abort();
  int status;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
}

void BM_ProgramRun(benchmark::State& state) {
  const ProgramRun& run = kRuns[state.range(0)];
  fs::path input = WorkDir() / "input";
  WriteFile(input, run.input);
  std::string printer = (WorkDir() / "printer").string();
  for (auto _ : state) {
    fs::remove(printer);
    Spawn({std::string(TALVEN_BIN_DIR "/") + run.program}, input, printer);
  }
  state.SetLabel(run.program);
  state.counters["bytes"] = static_cast<double>(fs::file_size(printer));
}
BENCHMARK(BM_ProgramRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OneWriteBaseline(benchmark::State& state) {
  const ProgramRun& run = kRuns[state.range(0)];
  fs::path input = WorkDir() / "input";
  WriteFile(input, run.input);
  std::string printer = (WorkDir() / "printer").string();
  fs::remove(printer);
  Spawn({std::string(TALVEN_BIN_DIR "/") + run.program}, input, printer);
  fs::path source = WorkDir() / "source";
  fs::copy_file(printer, source, fs::copy_options::overwrite_existing);
  for (auto _ : state) {
    fs::remove(printer);
    Spawn({TALVEN_BIN_DIR "/talven_write_once", source.string(), printer}, input, printer);
  }
  state.SetLabel(std::string("same bytes as ") + run.program);
  state.counters["bytes"] = static_cast<double>(fs::file_size(source));
}
BENCHMARK(BM_OneWriteBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// In process: how many writes the printer gets per run.
void BM_PrinterWritesPerRun(benchmark::State& state) {
  const ProgramRun& run = kRuns[state.range(0)];
  ProgramBody body = state.range(0) == 0 ? rulers::RunMirela : disklabel::RunVeldra5;
  size_t writes = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    testing::MemoryDisk disk;
    disk.files()["FNUM"] = "\"5\"\r\n\"0\"\r\n";
    disk.files()["B:KWF"] = kListing;
    testing::TestMachine machine(disk, run.input);
    machine.Run(body);
    testing::RecordingPort& port = machine.port();
    writes = port.writes();
    bytes = port.bytes().size();
  }
  state.counters["writes_per_run"] = static_cast<double>(writes);
  state.counters["bytes_per_run"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PrinterWritesPerRun)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace talven

BENCHMARK_MAIN();
