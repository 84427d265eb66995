#include "testing/fakes.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "common/run_error.h"

namespace talven::testing {

void ScriptedKeys::Type(std::string_view script) {
  for (char c : script) {
    uint8_t byte = static_cast<uint8_t>(c);
    // The unsigned byte keeps values from 0x80 up positive, so they reach the default case as
    // kOther. "\r\n" yields two Enter keys.
    switch (byte) {
      case '\r':
      case '\n':
        keys_.push_back({Key::Kind::kEnter});
        break;
      case '\b':
        keys_.push_back({Key::Kind::kBackspace});
        break;
      case 0x1b:
        keys_.push_back({Key::Kind::kEsc});
        break;
      case 0x01:
        keys_.push_back({Key::Kind::kLeft});
        break;
      default:
        keys_.push_back({byte >= 32 && byte <= 126 ? Key::Kind::kChar : Key::Kind::kOther, byte});
    }
  }
}

Key ScriptedKeys::Next() {
  if (keys_.empty()) return {Key::Kind::kEndOfInput};
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

PortResult RecordingPort::Write(std::string_view bytes) {
  ++writes_;
  size_t before = bytes_.size();
  // With 10 bytes recorded and failure set at 12, a 5-byte write keeps 2 and fails; later
  // non-empty writes then accept 0.
  if (fail_at_ < before + bytes.size()) {
    size_t accepted = fail_at_ > before ? fail_at_ - before : 0;
    bytes_.append(bytes.substr(0, accepted));
    return {accepted, fail_status_};
  }
  bytes_.append(bytes);
  return {bytes.size(), PrinterStatus::kOk};
}

namespace {

class MemoryReader : public DiskReader {
 public:
  MemoryReader(std::string data, size_t read_size)
      : data_(std::move(data)), read_size_(read_size) {}
  long Read(char* buffer, size_t size) override {
    // At the end of the data this gives 0.
    size_t n = std::min({size, read_size_, data_.size() - pos_});
    data_.copy(buffer, n, pos_);
    pos_ += n;
    return static_cast<long>(n);
  }

 private:
  std::string data_;
  size_t read_size_;
  size_t pos_ = 0;
};

}  // namespace

class MemoryWriter : public DiskWriter {
 public:
  MemoryWriter(MemoryDisk& disk, std::string name) : disk_(disk), name_(std::move(name)) {}
  int Write(std::string_view bytes) override {
    if (disk_.written_ + bytes.size() > disk_.capacity_) {
      // The min keeps the subtraction from wrapping when the capacity was set below what is
      // already written. With capacity 10 and 8 written, 5 more bytes store 2.
      size_t room = disk_.capacity_ - std::min(disk_.capacity_, disk_.written_);
      data_.append(bytes.substr(0, room));
      disk_.written_ += room;
      return err::kDiskFull;
    }
    // The total spans all writers of the disk, and replacing a file gives no room back.
    disk_.written_ += bytes.size();
    data_.append(bytes);
    return 0;
  }
  int Commit() override {
    disk_.files_[name_] = data_;
    return 0;
  }

 private:
  MemoryDisk& disk_;
  std::string name_;
  std::string data_;
};

int MemoryDisk::OpenForReading(const std::string& name, std::unique_ptr<DiskReader>* reader) {
  // A refusal wins even when the file exists, and leaves `*reader` untouched.
  if (auto f = failures_.find(name); f != failures_.end()) return f->second;
  auto it = files_.find(name);
  if (it == files_.end()) return err::kFileNotFound;
  *reader = std::make_unique<MemoryReader>(it->second, read_size_);
  return 0;
}

int MemoryDisk::OpenForWriting(const std::string& name, std::unique_ptr<DiskWriter>* writer) {
  if (auto f = failures_.find(name); f != failures_.end()) return f->second;
  *writer = std::make_unique<MemoryWriter>(*this, name);
  return 0;
}

std::string Repeat(std::string_view bytes, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += bytes;
  return out;
}

std::string Hex(std::string_view hex) {
  std::string bytes;
  // -1 means no digit is waiting for its partner; "0F" gives 0 * 16 + 15 = 15.
  int high = -1;
  for (char c : hex) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw std::invalid_argument("not hex");
    int digit =
        std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

}  // namespace talven::testing
