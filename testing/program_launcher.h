#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace talven::testing {

/// Assignments "NAME=value" for the environment of a started program.
using Environment = std::vector<std::string>;

/// Where a standard stream of a started program goes.
enum class Stream {
  kCaptured,  ///< a pipe to the test: input from `Type()`, output kept in `out()`/`err()`
  kNull,      ///< /dev/null
  kClosed,    ///< the descriptor is closed when the program starts
};

/// How to start a program.
struct Launch {
  /// A name in the build's folder of programs, or a path with a slash.
  std::string program{};
  std::vector<std::string> arguments{};
  /// Its working directory; the test's own when empty.
  std::filesystem::path directory{};
  /// Set over the test's environment, or (`inherit_environment` false) the whole environment.
  Environment environment{};
  bool inherit_environment = true;
  /// A command that runs the program, its arguments before the program's path (e.g. `timeout`).
  std::vector<std::string> wrapper{};
  Stream input = Stream::kCaptured;
  Stream output = Stream::kCaptured;
  Stream error = Stream::kCaptured;
  /// When >= 0, standard input, output or error is this descriptor (the caller keeps and
  /// closes it), in place of what `input`, `output` or `error` says.
  int input_fd = -1;
  int output_fd = -1;
  int error_fd = -1;
  /// When >= 0, the limit in bytes on the size of the files the program writes (as
  /// `ulimit -f` sets it); going past it stops the write with EFBIG.
  long file_size_limit = -1;
  /// Standard input, output and error on a new pseudo-terminal of 80x25 that is the program's
  /// controlling terminal; what it shows is in `out()`. The streams above are then ignored.
  bool terminal = false;
};

/// A program started in a child process. The destructor kills (SIGKILL) and reaps it when it
/// still runs, so that a failed test leaves no process behind. Captured output is read whenever
/// the test calls one of the waits.
class StartedProgram {
 public:
  /// A generous bound for the waits: reaching it is a failure, never the synchronisation.
  static constexpr std::chrono::milliseconds kPatience{120000};

  explicit StartedProgram(const Launch& launch);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  /// False when the program could not be started (`error()` says why).
  bool started() const { return pid_ > 0 || ended_; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

  /// Writes `bytes` to the program's standard input (or terminal).
  void Type(std::string_view bytes);
  /// Closes the program's standard input: it reads the end of its input.
  void CloseInput();
  /// Waits until the program has taken everything typed so far and is blocked waiting for
  /// more, with no time-out (standard input a captured pipe); false when `patience` passed first.
  bool WaitUntilInputTaken(std::chrono::milliseconds patience = kPatience);
  /// Sends `signal_number` to the program.
  void Signal(int signal_number) const;

  /// Waits until standard output (or the terminal) shows `text` after the first `after`; false
  /// when the program ended or `patience` passed first.
  bool WaitForOutput(std::string_view text, std::string_view after = "",
                     std::chrono::milliseconds patience = kPatience);
  /// The same for standard error.
  bool WaitForError(std::string_view text, std::chrono::milliseconds patience = kPatience);

  /// The raw wait status once the program has ended within `patience`, or -1; what it wrote
  /// meanwhile is read to the end.
  int Wait(std::chrono::milliseconds patience = kPatience);
  /// The exit status once it has ended: its exit code, or 128 plus the signal that ended it.
  static int ExitStatus(int wait_status);

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  // Reads what is ready on the output descriptors, waiting up to `timeout_ms` for something;
  // false when nothing came.
  bool Pump(int timeout_ms);
  void Reap(int options);

  pid_t pid_ = -1;
  bool ended_ = false;
  int wait_status_ = -1;
  int in_ = -1;  // the test's end of standard input (or the terminal's master side)
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool terminal_ = false;
  std::string out_;
  std::string err_;
  std::string error_;
};

/// What a program run to its end did.
struct ExecutableRun {
  int status = -1;  ///< see `StartedProgram::ExitStatus`; -1 when it did not end in time
  std::string out;
  std::string err;
  std::string printed;  ///< the bytes of the printer file, when the caller read them
  double seconds = 0;   ///< from start to end
};

/// The folder of the built programs, where a `Launch::program` without a slash is found.
std::string ProgramDir();

/// Starts `launch`, gives it `input` and the end of its input, and waits for its end.
ExecutableRun RunProgram(const Launch& launch, std::string_view input = "",
                         std::chrono::milliseconds patience = StartedProgram::kPatience);

}  // namespace talven::testing
