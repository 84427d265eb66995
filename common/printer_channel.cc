#include "common/printer_channel.h"

#include <vector>

namespace talven {
namespace {

// Lays out one statement exactly as if its bytes went out one by one, remembering the counter
// after each byte, so that a failure part way can leave the counter where it would have stood.
class StatementBuilder {
 public:
  explicit StatementBuilder(int column) : column_(column) {}

  void Text(std::string_view text) {
    if (!text.empty() && column_ + text.size() > PrinterChannel::kWidth) LineEnd();
    for (char c : text) Byte(c);
  }

  void Tab(int n) {
    int target = TabTarget(n);
    if (target < column_) LineEnd();
    while (column_ < target) Byte(' ');
  }

  void LineEnd() {
    Raw('\r');
    Raw('\n');
    column_ = 0;
    counters_.back() = 0;
  }

  const std::string& bytes() const { return bytes_; }
  int CounterAfter(size_t count, int start) const {
    return count == 0 ? start : counters_[count - 1];
  }

 private:
  void Byte(char c) {
    ++column_;
    Raw(c);
    if (column_ == PrinterChannel::kWidth) LineEnd();
  }
  void Raw(char c) {
    bytes_.push_back(c);
    counters_.push_back(column_);
  }

  int column_;
  std::string bytes_;
  std::vector<int> counters_;
};

}  // namespace

int PrinterErrorNumber(PrinterStatus status) {
  switch (status) {
    case PrinterStatus::kOk: return 0;
    case PrinterStatus::kOutOfPaper: return err::kOutOfPaper;
    case PrinterStatus::kIoError: return err::kDeviceIo;
    case PrinterStatus::kTimeout: return err::kPrinterTimeout;
  }
  return err::kDeviceIo;
}

void PrinterChannel::Print(const Item* begin, const Item* end, End line_end, Where where) {
  StatementBuilder statement(column_);
  for (const Item* it = begin; it != end; ++it) {
    const Item& item = *it;
    if (item.kind() == Item::Kind::kTab) {
      statement.Tab(item.tab_column());
    } else {
      statement.Text(item.text());
    }
  }
  if (line_end == End::kLine) statement.LineEnd();
  const std::string& bytes = statement.bytes();
  if (bytes.empty()) return;

  PortResult result = port_.Write(bytes);
  if (result.status == PrinterStatus::kOk && result.accepted >= bytes.size()) {
    column_ = statement.CounterAfter(bytes.size(), column_);
    return;
  }
  size_t accepted = std::min(result.accepted, bytes.size());
  column_ = statement.CounterAfter(accepted, column_);
  PrinterStatus status =
      result.status == PrinterStatus::kOk ? PrinterStatus::kIoError : result.status;
  RaiseError(PrinterErrorNumber(status), where);
}

}  // namespace talven
