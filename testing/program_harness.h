#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/disk.h"
#include "common/machine.h"
#include "common/printer_channel.h"
#include "common/run_program.h"
#include "common/screen.h"
#include "common/text_file.h"
#include "platform/files/posix_disk.h"
#include "testing/fakes.h"
#include "testing/process_state.h"
#include "testing/program_launcher.h"

namespace talven::testing {

/// A temporary directory, removed with everything in it at the end of the test.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  const std::filesystem::path& path() const { return path_; }
  /// Writes `bytes` into the file `name` of the directory.
  void WriteFile(const std::string& name, std::string_view bytes) const;
  /// The bytes of the file `name`, or "<missing>".
  std::string ReadFile(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

/// The names of what the folder `dir` holds, sorted.
std::vector<std::string> Entries(const std::filesystem::path& dir);

/// Makes `path` the current directory until the end of the scope (file names without a drive
/// are relative to it).
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& path);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

/// The machine a program body runs on in a test: scripted keys, a recording printer and
/// sleeper and a screen, wired around the disk the caller gives (one in a folder, or one in
/// memory).
class TestMachine {
 public:
  TestMachine(Disk& disk, std::string_view keys);
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  /// Runs `body` as a program runs and returns its exit status; the message it ended with is
  /// then `message()`.
  int Run(ProgramBody body);

  ScriptedKeys& keys() { return keys_; }
  RecordingPort& port() { return port_; }
  RecordingSleeper& sleeper() { return sleeper_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Machine& machine() { return machine_; }
  const std::string& message() const { return message_; }
  const std::string& printed() const { return port_.bytes(); }
  /// The rows of the screen, trailing blanks removed, joined by "\n" (trailing empty rows
  /// removed).
  std::string ScreenText() const;

 private:
  ScriptedKeys keys_;
  RecordingPort port_;
  RecordingSleeper sleeper_;
  Screen screen_;
  Console console_;
  PrinterChannel printer_;
  TextFile file_;
  Machine machine_;
  std::string message_;
};

/// A program body run on a `TestMachine` whose disk is a temporary directory that stands for
/// both the current directory and drive B:.
class ProgramHarness {
 public:
  explicit ProgramHarness(std::string_view keys = "");

  /// Runs `body` as a program runs, in the temporary directory, and returns its exit status.
  int Run(ProgramBody body);

  ScriptedKeys& keys() { return machine_.keys(); }
  RecordingPort& port() { return machine_.port(); }
  RecordingSleeper& sleeper() { return machine_.sleeper(); }
  Screen& screen() { return machine_.screen(); }
  Machine& machine() { return machine_.machine(); }
  const ScopedTempDir& dir() const { return dir_; }
  const std::string& message() const { return machine_.message(); }
  const std::string& printed() const { return machine_.printed(); }
  /// See `TestMachine::ScreenText`.
  std::string ScreenText() const { return machine_.ScreenText(); }

 private:
  ScopedTempDir dir_;
  files::PosixDisk disk_;
  TestMachine machine_;
};

/// Runs bin/`program` (a name, optionally followed by arguments, separated by blanks) of the
/// build folder in `dir` (which also stands for drive B:) with `input` on standard input,
/// TALVEN_PRINTER set to `printer` and PAPERSIZE to letter, `environment` set besides (it may
/// name another paper). Catches standard output and error; `printed` stays empty (the printer is
/// wherever `printer` says).
ExecutableRun RunWithPrinter(const std::string& program, const std::string& printer,
                             std::string_view input, const ScopedTempDir& dir,
                             const Environment& environment = {});

/// RunWithPrinter with the printer a file in `dir`, whose bytes are `printed`.
ExecutableRun RunExecutable(const std::string& program, std::string_view input,
                            const ScopedTempDir& dir);

}  // namespace talven::testing
