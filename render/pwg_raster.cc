#include "render/pwg_raster.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "render/task_pool.h"

namespace talven::render {
namespace {

constexpr size_t kHeaderSize = 1796;

// Byte offsets of the page header's fields that the suite fills in.
enum HeaderField : size_t {
  kMediaClass = 0,  // "PwgRaster"
  kResolution = 276,
  kPageSize = 352,  // in points
  kWidth = 372,
  kHeight = 376,
  kBitsPerColor = 384,
  kBitsPerPixel = 388,
  kBytesPerLine = 392,
  kColorSpace = 400,
  kNumColors = 420,
  kTotalPageCount = 452,
  kCrossFeedTransform = 456,
  kFeedTransform = 460,
  kAlternatePrimary = 480,
  kPageSizeName = 1732,
};

constexpr uint32_t kColorSpaceBlack = 3;
constexpr uint32_t kColorSpaceGrey = 18;
constexpr uint32_t kColorSpaceSrgb = 19;

void PutNumber(std::string& header, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) header[offset + i] = static_cast<char>(value >> (24 - 8 * i));
}

void PutText(std::string& header, size_t offset, const std::string& text) {
  std::copy_n(text.begin(), std::min<size_t>(text.size(), 63), header.begin() + offset);
}

uint32_t BytesPerLine(int width, PwgType type) {
  const auto pixels = static_cast<uint32_t>(width);
  return type == PwgType::kBlack1  ? (pixels + 7) / 8
         : type == PwgType::kSrgb8 ? 3 * pixels
                                   : pixels;
}

std::string PageHeader(int width, int height, const PwgPageKind& kind) {
  std::string header(kHeaderSize, '\0');
  const bool black = kind.type == PwgType::kBlack1;
  const bool colour = kind.type == PwgType::kSrgb8;
  const int dpi = kind.dpi;
  PutText(header, kMediaClass, "PwgRaster");
  PutNumber(header, kResolution, dpi);
  PutNumber(header, kResolution + 4, dpi);
  PutNumber(header, kPageSize, static_cast<uint32_t>(width * 72 / dpi));
  PutNumber(header, kPageSize + 4, static_cast<uint32_t>(height * 72 / dpi));
  PutNumber(header, kWidth, width);
  PutNumber(header, kHeight, height);
  PutNumber(header, kBitsPerColor, black ? 1 : 8);
  PutNumber(header, kBitsPerPixel, black ? 1 : colour ? 24 : 8);
  PutNumber(header, kBytesPerLine, BytesPerLine(width, kind.type));
  PutNumber(header, kColorSpace,
            black    ? kColorSpaceBlack
            : colour ? kColorSpaceSrgb
                     : kColorSpaceGrey);
  PutNumber(header, kNumColors, colour ? 3 : 1);
  // The page count is known at the end: PwgRasterWriter::Finish puts it in.
  PutNumber(header, kTotalPageCount, 0);
  PutNumber(header, kCrossFeedTransform, 1);
  PutNumber(header, kFeedTransform, 1);
  PutNumber(header, kAlternatePrimary, 0xFFFFFF);
  PutText(header, kPageSizeName, kind.media);
  return header;
}

// One line in the raster's own form: a line is a unit per pixel (8 pixels of a 1-bit page, one
// byte of a grey page, three of a colour page); a run of 2 to 128 equal units is (count - 1,
// unit), a single unit is (0, unit), and 2 to 128 units that differ from their next are
// (257 - count, the units).
void AppendPackedLine(std::string_view line, std::string& out, size_t unit_size) {
  const size_t units = line.size() / unit_size;
  const char* data = line.data();
  const auto same = [&](size_t a, size_t b) {
    return std::memcmp(data + a * unit_size, data + b * unit_size, unit_size) == 0;
  };
  size_t i = 0;
  while (i < units) {
    size_t run = 1;
    while (i + run < units && run < 128 && same(i + run, i)) ++run;
    if (run > 1 || i + 1 == units) {
      out += static_cast<char>(run - 1);
      out.append(data + i * unit_size, unit_size);
      i += run;
      continue;
    }
    size_t literal = 1;
    while (i + literal < units && literal < 128 &&
           (i + literal + 1 == units || !same(i + literal, i + literal + 1))) {
      ++literal;
    }
    out += static_cast<char>(literal == 1 ? 0 : 257 - literal);
    out.append(data + i * unit_size, literal * unit_size);
    i += literal;
  }
}

/// Makes the lines of a page in its own form from its grey rows, one at a time.
class LineMaker {
 public:
  LineMaker(int width, PwgType type, const GreyRow& row)
      : type_(type),
        row_(row),
        grey_(static_cast<size_t>(width)),
        line_(BytesPerLine(width, type), '\0') {}

  /// Line `y`, valid until the next call.
  const std::string& Line(int y) {
    row_(y, grey_.data());
    const size_t width = grey_.size();
    if (type_ == PwgType::kGrey8) {
      std::memcpy(line_.data(), grey_.data(), width);
    } else if (type_ == PwgType::kSrgb8) {
      for (size_t x = 0; x < width; ++x) line_.replace(3 * x, 3, 3, static_cast<char>(grey_[x]));
    } else {
      std::fill(line_.begin(), line_.end(), '\0');
      for (size_t x = 0; x < width; ++x) {
        if (grey_[x] < 128) line_[x / 8] = static_cast<char>(line_[x / 8] | (0x80 >> (x % 8)));
      }
    }
    return line_;
  }

 private:
  PwgType type_;
  const GreyRow& row_;
  std::vector<uint8_t> grey_;
  std::string line_;
};

/// Lines of at most 256 rows each that repeat one line: (count - 1, the line packed).
constexpr int kMostRepeats = 256;
/// Rows of a band at the least, when the lines are encoded in bands.
constexpr int kLeastBandRows = 128;

/// The first row from `from` on whose line differs from the row before: a group of lines of
/// the page encoded whole starts there, and a band that starts there groups the lines after it
/// as the whole page does. `height` when there is none.
int GroupStart(int from, int height, int width, PwgType type, const GreyRow& row) {
  if (from <= 0) return 0;
  LineMaker before(width, type, row);
  LineMaker at(width, type, row);
  for (int y = from; y < height; ++y) {
    if (before.Line(y - 1) != at.Line(y)) return y;
  }
  return height;
}

/// The lines of rows `top` to `bottom` (excluded), `top` starting a group.
void AppendLines(int top, int bottom, int width, PwgType type, const GreyRow& row,
                 std::string& out) {
  if (top >= bottom) return;
  LineMaker current(width, type, row);
  LineMaker next(width, type, row);
  std::string line = current.Line(top);
  const size_t unit = type == PwgType::kSrgb8 ? 3 : 1;
  for (int y = top; y < bottom;) {
    int repeat = 1;
    while (y + repeat < bottom && repeat < kMostRepeats && next.Line(y + repeat) == line) {
      ++repeat;
    }
    out += static_cast<char>(repeat - 1);
    AppendPackedLine(line, out, unit);
    y += repeat;
    if (y < bottom) line = next.Line(y);
  }
}

}  // namespace

bool StringPwgOutput::Append(std::string_view bytes) {
  out_.append(bytes);
  return true;
}

bool StringPwgOutput::Overwrite(size_t offset, std::string_view bytes) {
  if (offset > out_.size() || bytes.size() > out_.size() - offset) return false;
  std::copy(bytes.begin(), bytes.end(), out_.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

std::string EncodePwgPage(int width, int height, const PwgPageKind& kind, const GreyRow& row,
                          TaskPool* pool) {
  std::string encoded = PageHeader(width, height, kind);
  if (width <= 0 || height <= 0) return encoded;
  const int bands = pool == nullptr ? 1 : std::clamp(height / kLeastBandRows, 1, pool->threads());
  if (bands == 1) {
    AppendLines(0, height, width, kind.type, row, encoded);
    return encoded;
  }
  // Each band starts where a group of lines starts in the page encoded whole, so that the
  // bands put together are the same bytes.
  const int rows = (height + bands - 1) / bands;
  std::vector<std::string> parts(static_cast<size_t>(bands));
  std::atomic<bool> out_of_memory{false};
  pool->ForEach(bands, [&](int band) {
    try {
      const int top = GroupStart(band * rows, height, width, kind.type, row);
      const int bottom =
          GroupStart(std::min(height, (band + 1) * rows), height, width, kind.type, row);
      AppendLines(top, bottom, width, kind.type, row, parts[static_cast<size_t>(band)]);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
  });
  if (out_of_memory) throw std::bad_alloc();
  size_t size = encoded.size();
  for (const std::string& part : parts) size += part.size();
  encoded.reserve(size);
  for (const std::string& part : parts) encoded += part;
  return encoded;
}

std::string EncodePwgPage(const PixelPage& page, const PwgPageKind& kind) {
  // A page without all its grey levels has no lines to give.
  const bool whole = page.height > 0 && page.width > 0 &&
                     page.grey.size() >= static_cast<size_t>(page.width) * page.height;
  if (!whole) return PageHeader(page.width, page.height, kind);
  return EncodePwgPage(page.width, page.height, kind, [&page](int y, uint8_t* grey) {
    std::memcpy(grey, page.grey.data() + static_cast<size_t>(y) * page.width, page.width);
  });
}

PwgRasterWriter::PwgRasterWriter(PwgOutput& out) : out_(out) {
  ok_ = out_.Append("RaS2");
  size_ = 4;
}

bool PwgRasterWriter::AddEncodedPage(std::string_view page) {
  if (!ok_) return false;
  headers_.push_back(size_);
  ok_ = out_.Append(page);
  size_ += page.size();
  return ok_;
}

bool PwgRasterWriter::Finish() {
  const auto count = static_cast<uint32_t>(headers_.size());
  char number[4];
  for (int i = 0; i < 4; ++i) number[i] = static_cast<char>(count >> (24 - 8 * i));
  for (const size_t header : headers_) {
    if (!ok_) break;
    ok_ = out_.Overwrite(header + kTotalPageCount, std::string_view(number, 4));
  }
  return ok_;
}

std::string EncodePwgRaster(const std::vector<PixelPage>& pages, const PwgPageKind& kind) {
  std::string out;
  StringPwgOutput output(out);
  PwgRasterWriter writer(output);
  for (const PixelPage& page : pages) writer.AddEncodedPage(EncodePwgPage(page, kind));
  writer.Finish();
  return out;
}

}  // namespace talven::render
