#pragma once

#include <string>
#include <vector>

#include "common/item.h"
#include "common/printer_port.h"
#include "common/run_error.h"

namespace talven {

/// The byte stream to the printer, with its column counter: before an item that does not fit
/// into the 80-column line it sends CR LF, and after every 80 bytes it inserts CR LF of its own.
/// All bytes count, control bytes and escape sequences included.
class PrinterChannel {
 public:
  static constexpr int kWidth = 80;

  explicit PrinterChannel(PrinterPort& port) : port_(port) {}

  /// Sends one printer statement in a single write to the port. A printer failure raises its
  /// error (27, 57 or 24) with the bytes before the failing one sent and counted.
  void Print(Items items, End end = End::kLine, Where where = Where::current()) {
    Print(items.begin(), items.end(), end, where);
  }
  void Print(const std::vector<Item>& items, End end = End::kLine, Where where = Where::current()) {
    Print(items.data(), items.data() + items.size(), end, where);
  }
  /// A statement of only a line end: CR LF.
  void Print(Where where = Where::current()) { Print(Items{}, End::kLine, where); }

  /// Bytes sent since the channel's last line end (0 to 79).
  int column() const { return column_; }

 private:
  void Print(const Item* begin, const Item* end, End line_end, Where where);

  PrinterPort& port_;
  int column_ = 0;
};

}  // namespace talven
