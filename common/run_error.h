#pragma once

#include <exception>
#include <string>

namespace talven {

/// The place of a statement in a program: operations that can fail take it as a defaulted last
/// argument, `Where where = Where::current()`, so the error report names the line of the program
/// that called them. (A default argument is evaluated where the call is written.)
class Where {
 public:
  static constexpr Where current(unsigned line = __builtin_LINE()) { return Where(line); }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr explicit Where(unsigned line) : line_(line) {}
  unsigned line_;
};

/// Numbers of the run-time errors the suite can meet.
namespace err {
inline constexpr int kIllegalCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kPrinterTimeout = 24;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kInternal = 51;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIo = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kWriteProtected = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kMediaError = 72;
inline constexpr int kAccessDenied = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

/// A numbered run-time error raised by a statement of a program.
class RunError : public std::exception {
 public:
  RunError(int number, int position);
  int number() const { return number_; }
  /// The source line of the failing statement.
  int position() const { return position_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int number_;
  int position_;
  std::string what_;
};

/// Raises run-time error `number` for the statement at `where`.
[[noreturn]] void RaiseError(int number, Where where = Where::current());

/// Thrown when the key source has no more keys while an entry waits.
class InputEnded : public std::exception {
 public:
  const char* what() const noexcept override { return "input ended"; }
};

}  // namespace talven
