#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/disk.h"
#include "common/keyboard.h"
#include "common/printer_port.h"
#include "common/run_error.h"

namespace talven::testing {

/// Keys typed from a script: "\r" (or "\n") is Enter, "\b" Backspace, "\x1b" Esc, "\x01" the
/// Left arrow key; every other byte is that character key. After the script: end of input.
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(std::string_view script = "") { Type(script); }
  void Type(std::string_view script);
  void Push(Key key) { keys_.push_back(key); }
  Key Next() override;
  void DiscardPending() override { ++discards_; }
  int discards() const { return discards_; }
  size_t left() const { return keys_.size(); }

 private:
  std::deque<Key> keys_;
  int discards_ = 0;
};

/// A printer that records every byte; told to, it fails at byte k (counted from 0 over the
/// whole run) with a status.
class RecordingPort : public PrinterPort {
 public:
  PortResult Write(std::string_view bytes) override;
  void FailAt(size_t byte_index, PrinterStatus status) {
    fail_at_ = byte_index;
    fail_status_ = status;
  }
  const std::string& bytes() const { return bytes_; }
  /// How many writes the channel made.
  int writes() const { return writes_; }

 private:
  std::string bytes_;
  size_t fail_at_ = static_cast<size_t>(-1);
  PrinterStatus fail_status_ = PrinterStatus::kOk;
  int writes_ = 0;
};

/// A pause that only counts what it was asked for.
class RecordingSleeper : public Sleeper {
 public:
  void SleepMs(int milliseconds) override { slept_.push_back(milliseconds); }
  const std::vector<int>& slept() const { return slept_; }

 private:
  std::vector<int> slept_;
};

/// Files in memory, by their prepared names. It can be told to refuse names with an error, to
/// fill up after some bytes (error 61), and to hand out data in small reads.
class MemoryDisk : public Disk {
 public:
  int OpenForReading(const std::string& name, std::unique_ptr<DiskReader>* reader) override;
  int OpenForWriting(const std::string& name, std::unique_ptr<DiskWriter>* writer) override;

  std::map<std::string, std::string>& files() { return files_; }
  void FailName(const std::string& name, int error) { failures_[name] = error; }
  /// Writes fail with error 61 once this many bytes have been written in all.
  void FillAfter(size_t bytes) { capacity_ = bytes; }
  void set_read_size(size_t size) { read_size_ = size; }

 private:
  friend class MemoryWriter;
  std::map<std::string, std::string> files_;
  std::map<std::string, int> failures_;
  size_t capacity_ = static_cast<size_t>(-1);
  size_t written_ = 0;
  size_t read_size_ = 1 << 20;
};

/// The number of the run-time error that `f` raises, or 0 when it raises none.
template <typename F>
int ErrorOf(F&& f) {
  try {
    f();
  } catch (const RunError& error) {
    return error.number();
  }
  return 0;
}

/// `bytes` written `count` times one after the other.
std::string Repeat(std::string_view bytes, int count);

/// The bytes of a hexadecimal text such as "0F 0D 0A".
std::string Hex(std::string_view hex);

}  // namespace talven::testing
