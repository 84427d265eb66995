#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/machine.h"
#include "common/printer_channel.h"
#include "common/run_program.h"
#include "common/screen.h"
#include "common/text_file.h"
#include "platform/files/posix_disk.h"
#include "testing/fakes.h"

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

/// A program body run on scripted keys, a recording printer and a temporary directory that
/// stands for both the current directory and drive B:.
class ProgramHarness {
 public:
  explicit ProgramHarness(std::string_view keys = "");

  /// Runs `body` as a program runs and returns its exit status.
  int Run(ProgramBody body);

  ScriptedKeys& keys() { return keys_; }
  RecordingPort& port() { return port_; }
  RecordingSleeper& sleeper() { return sleeper_; }
  Screen& screen() { return screen_; }
  Machine& machine() { return machine_; }
  const ScopedTempDir& dir() const { return dir_; }
  const std::string& message() const { return message_; }
  const std::string& printed() const { return port_.bytes(); }
  /// The rows of the screen, trailing blanks removed, joined by "\n" (trailing empty rows
  /// removed).
  std::string ScreenText() const;

 private:
  ScopedTempDir dir_;
  ScriptedKeys keys_;
  RecordingPort port_;
  RecordingSleeper sleeper_;
  files::PosixDisk disk_;
  Screen screen_;
  Console console_;
  PrinterChannel printer_;
  TextFile file_;
  Machine machine_;
  std::string message_;
};

/// What a built executable did.
struct ExecutableRun {
  int status;
  std::string out;
  std::string err;
  std::string printed;  ///< the bytes of the printer file
};

/// The raw wait status of the child `pid` once it has ended, waiting up to `timeout_ms`; -1 when
/// it still runs then.
int WaitForChild(pid_t pid, int timeout_ms);

/// Runs bin/`program` (a name, optionally followed by arguments) of the build folder in `dir`
/// (which also stands for drive B:) with `input` on standard input and TALVEN_PRINTER set to
/// `printer`, and PAPERSIZE to letter; `settings` are further shell assignments put before the
/// command (each ending with a blank). Catches standard output and error; `printed` stays empty
/// (the printer is wherever `printer` says).
ExecutableRun RunWithPrinter(const std::string& program, const std::string& printer,
                             std::string_view input, const ScopedTempDir& dir,
                             const std::string& settings = "");

/// RunWithPrinter with the printer a file in `dir`, whose bytes are `printed`.
ExecutableRun RunExecutable(const std::string& program, std::string_view input,
                            const ScopedTempDir& dir);

}  // namespace talven::testing
