#include "common/printer_channel.h"

#include <algorithm>

namespace talven {
namespace {

// Lays out one statement exactly as if its bytes went out one by one. With a limit it stops
// after that many bytes, which tells where the counter stood when the printer took no more.
class StatementBuilder {
 public:
  StatementBuilder(int column, size_t limit = static_cast<size_t>(-1))
      : column_(column), limit_(limit) {}

  void Lay(const Item* begin, const Item* end, End line_end) {
    for (const Item* it = begin; it != end; ++it) {
      if (it->kind() == Item::Kind::kTab) {
        Tab(it->tab_column());
      } else {
        Text(it->text());
      }
    }
    if (line_end == End::kLine) LineEnd();
  }

  const std::string& bytes() const { return bytes_; }
  int column() const { return column_; }

 private:
  void Text(std::string_view text) {
    if (!text.empty() && column_ + text.size() > PrinterChannel::kWidth) LineEnd();
    for (char c : text) Byte(c);
  }

  void Tab(int n) {
    int target = TabTarget(n);
    if (target < column_) LineEnd();
    while (column_ < target && Byte(' ')) {
    }
  }

  void LineEnd() {
    if (Raw('\r') && Raw('\n')) column_ = 0;
  }

  bool Byte(char c) {
    if (!Raw(c)) return false;
    if (++column_ == PrinterChannel::kWidth) LineEnd();
    return true;
  }

  bool Raw(char c) {
    if (bytes_.size() >= limit_) return false;
    bytes_.push_back(c);
    return true;
  }

  int column_;
  size_t limit_;
  std::string bytes_;
};

}  // namespace

int PrinterErrorNumber(PrinterStatus status) {
  switch (status) {
    case PrinterStatus::kOk:
      return 0;
    case PrinterStatus::kOutOfPaper:
      return err::kOutOfPaper;
    case PrinterStatus::kIoError:
      return err::kDeviceIo;
    case PrinterStatus::kTimeout:
      return err::kPrinterTimeout;
  }
  return err::kDeviceIo;
}

void PrinterChannel::Print(const Item* begin, const Item* end, End line_end, Where where) {
  StatementBuilder statement(column_);
  statement.Lay(begin, end, line_end);
  const std::string& bytes = statement.bytes();
  if (bytes.empty()) return;

  PortResult result = port_.Write(bytes);
  if (result.status == PrinterStatus::kOk && result.accepted >= bytes.size()) {
    column_ = statement.column();
    return;
  }
  StatementBuilder sent(column_, std::min(result.accepted, bytes.size()));
  sent.Lay(begin, end, line_end);
  column_ = sent.column();
  PrinterStatus status =
      result.status == PrinterStatus::kOk ? PrinterStatus::kIoError : result.status;
  RaiseError(PrinterErrorNumber(status), where);
}

}  // namespace talven
