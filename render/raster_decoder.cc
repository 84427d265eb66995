#include "render/raster_decoder.h"

#include <algorithm>
#include <cstdint>

namespace talven::render {
namespace {

/// Writes decoded bytes into a row, dropping those past the limit; reads the data stream
/// without ever running past its end.
class RowWriter {
 public:
  RowWriter(std::string_view data, size_t limit, std::vector<uint8_t>& row)
      : data_(data), limit_(limit), row_(row) {}

  bool AtEnd() const { return in_ == data_.size(); }
  uint8_t Next() { return static_cast<uint8_t>(data_[in_++]); }
  size_t Left() const { return data_.size() - in_; }

  void Repeat(uint8_t byte, size_t count) {
    const size_t inside = out_ < limit_ ? std::min(count, limit_ - out_) : 0;
    if (inside > 0) {
      if (row_.size() < out_ + inside) row_.resize(out_ + inside, 0);
      std::fill_n(row_.begin() + static_cast<std::ptrdiff_t>(out_), inside, byte);
    }
    Skip(count);  // past the limit only the position matters
  }
  /// Copies up to `count` bytes of the data (fewer where it ends).
  void Copy(size_t count) {
    count = std::min(count, Left());
    const size_t inside = out_ < limit_ ? std::min(count, limit_ - out_) : 0;
    if (inside > 0) {
      if (row_.size() < out_ + inside) row_.resize(out_ + inside, 0);
      std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(in_), inside,
                  row_.begin() + static_cast<std::ptrdiff_t>(out_));
    }
    in_ += count;
    Skip(count);
  }
  /// Moves on; saturates instead of wrapping on absurd offsets.
  void Skip(size_t count) { out_ = out_ + count < out_ ? SIZE_MAX : out_ + count; }

  /// A count that goes on in further bytes while each of them is 255.
  size_t Extended(size_t first, size_t all_ones) {
    size_t value = first;
    if (first != all_ones) return value;
    while (!AtEnd()) {
      const uint8_t more = Next();
      value += more;
      if (more != 255) break;
    }
    return value;
  }

 private:
  std::string_view data_;
  size_t in_ = 0;
  size_t out_ = 0;
  size_t limit_;
  std::vector<uint8_t>& row_;
};

void RunLength(RowWriter& w) {
  while (w.Left() >= 2) {
    const size_t count = w.Next() + 1u;
    w.Repeat(w.Next(), count);
  }
}

void PackBits(RowWriter& w) {
  while (!w.AtEnd()) {
    const auto control = static_cast<int8_t>(w.Next());
    if (control >= 0) {
      w.Copy(static_cast<size_t>(control) + 1);
    } else if (control != -128 && !w.AtEnd()) {
      w.Repeat(w.Next(), 1u - control);
    }
  }
}

// Each command byte: three bits of count less one, five of offset from the byte after the
// last one replaced (31: more offset bytes follow); then the replacement bytes.
void DeltaRow(RowWriter& w) {
  while (!w.AtEnd()) {
    const uint8_t command = w.Next();
    const size_t count = (command >> 5) + 1u;
    w.Skip(w.Extended(command & 31u, 31));
    w.Copy(count);
  }
}

// Each command byte: the top bit chooses a run (offset in two bits, count less two in five) or
// literal bytes (offset in four bits, count less one in three); an all-ones field goes on in
// further bytes, the offset's before the count's.
void ReplacementDeltaRow(RowWriter& w) {
  while (!w.AtEnd()) {
    const uint8_t command = w.Next();
    if (command & 0x80) {
      w.Skip(w.Extended((command >> 5) & 3u, 3));
      const size_t count = w.Extended(command & 31u, 31) + 2;
      if (w.AtEnd()) return;
      w.Repeat(w.Next(), count);
    } else {
      w.Skip(w.Extended((command >> 3) & 15u, 15));
      w.Copy(w.Extended(command & 7u, 7) + 1);
    }
  }
}

}  // namespace

bool IsKnownCompression(int method) { return (method >= 0 && method <= 3) || method == 9; }

bool DecodeRasterRow(int method, std::string_view data, size_t limit, std::vector<uint8_t>& row) {
  if (!IsKnownCompression(method)) return false;
  if (method <= 2) row.clear();
  if (row.size() > limit) row.resize(limit);
  RowWriter writer(data, limit, row);
  switch (method) {
    case 0:
      writer.Copy(data.size());
      break;
    case 1:
      RunLength(writer);
      break;
    case 2:
      PackBits(writer);
      break;
    case 3:
      DeltaRow(writer);
      break;
    default:
      ReplacementDeltaRow(writer);
  }
  return true;
}

}  // namespace talven::render
