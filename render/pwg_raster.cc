#include "render/pwg_raster.h"

#include <algorithm>
#include <atomic>
#include <bit>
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

/// Eight grey levels, the first at the lowest address, as the bits of a 1-bit line: the first
/// level's bit first (0x80), a bit set for a level below 128.
uint8_t InkBits(const uint8_t* grey) {
  uint64_t levels;
  std::memcpy(&levels, grey, 8);
  // A level below 128 has its top bit clear: that bit, moved to the bottom of each byte, is
  // gathered into one byte by a multiplication, the first byte's bit ending highest.
  const uint64_t ink = (~levels >> 7) & 0x0101010101010101ULL;
  uint64_t first_high;
  if constexpr (std::endian::native == std::endian::little) {
    first_high = (ink * 0x8040201008040201ULL) >> 56;
  } else {
    first_high = (ink * 0x0102040810204080ULL) >> 56;
  }
  return static_cast<uint8_t>(first_high);
}

/// Makes the lines of a page in its own form from its grey rows, one at a time.
class LineMaker {
 public:
  LineMaker(int width, PwgType type, const GreyRow& row)
      : type_(type),
        row_(row),
        grey_(static_cast<size_t>(width)),
        before_(static_cast<size_t>(width)),
        line_(BytesPerLine(width, type), '\0') {}

  /// Takes row `y`; true when its grey levels are those of the row taken before (and so is
  /// its line).
  bool Take(int y) {
    grey_.swap(before_);
    row_(y, grey_.data());
    const bool same = taken_ && grey_ == before_;
    taken_ = true;
    made_ = false;
    return same;
  }

  /// The line of the row taken last, made once.
  const std::string& Line() {
    if (made_) return line_;
    made_ = true;
    const size_t width = grey_.size();
    if (type_ == PwgType::kGrey8) {
      std::memcpy(line_.data(), grey_.data(), width);
    } else if (type_ == PwgType::kSrgb8) {
      for (size_t x = 0; x < width; ++x) line_.replace(3 * x, 3, 3, static_cast<char>(grey_[x]));
    } else {
      size_t x = 0;
      for (; x + 8 <= width; x += 8) line_[x / 8] = static_cast<char>(InkBits(grey_.data() + x));
      if (x < width) line_[x / 8] = '\0';
      for (; x < width; ++x) {
        if (grey_[x] < 128) line_[x / 8] = static_cast<char>(line_[x / 8] | (0x80 >> (x % 8)));
      }
    }
    return line_;
  }

 private:
  PwgType type_;
  const GreyRow& row_;
  std::vector<uint8_t> grey_;
  std::vector<uint8_t> before_;  // the levels of the row taken before
  bool taken_ = false;
  bool made_ = false;  // line_ is that of the row taken last
  std::string line_;
};

/// Lines of at most 256 rows each that repeat one line: (count - 1, the line packed).
constexpr int kMostRepeats = 256;
/// Rows of a band at the least, when the lines are encoded in bands.
constexpr int kLeastBandRows = 640;

/// The lines of a band of rows, packed, as runs of rows with equal lines: the bands of a page
/// put together make the page's lines once runs that cross the bands' edges are joined.
struct BandLines {
  struct Run {
    int rows;
    size_t begin;  // of its line packed, in `packed`
    size_t size;
  };
  std::string packed;
  std::vector<Run> runs;
};

/// The lines of rows `top` to `bottom` (excluded), each run of equal lines packed once.
BandLines EncodeBand(int top, int bottom, int width, PwgType type, const GreyRow& row) {
  BandLines band;
  LineMaker maker(width, type, row);
  std::string line;
  const size_t unit = type == PwgType::kSrgb8 ? 3 : 1;
  for (int y = top; y < bottom; ++y) {
    // A row of the same grey levels as the one before is the same line, without making it.
    const bool same_levels = maker.Take(y);
    if (!band.runs.empty() && (same_levels || maker.Line() == line)) {
      ++band.runs.back().rows;
      continue;
    }
    line = maker.Line();
    const size_t begin = band.packed.size();
    AppendPackedLine(line, band.packed, unit);
    band.runs.push_back({1, begin, band.packed.size() - begin});
  }
  return band;
}

/// Appends the lines of `bands`, in order: each run of equal lines (joined across the bands'
/// edges) as repeats of at most kMostRepeats rows, the last repeat holding what is left over,
/// as the page encoded row by row has them.
void AppendBands(const std::vector<BandLines>& bands, std::string& out) {
  std::string_view line;
  int rows = 0;
  const auto flush = [&] {
    for (; rows > 0; rows -= std::min(rows, kMostRepeats)) {
      out += static_cast<char>(std::min(rows, kMostRepeats) - 1);
      out.append(line);
    }
  };
  for (const BandLines& band : bands) {
    for (const BandLines::Run& run : band.runs) {
      const std::string_view packed(band.packed.data() + run.begin, run.size);
      // Packing keeps lines apart: equal bytes are equal lines.
      if (rows > 0 && packed == line) {
        rows += run.rows;
        continue;
      }
      flush();
      line = packed;
      rows = run.rows;
    }
  }
  flush();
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
  const int count = pool == nullptr ? 1 : std::clamp(height / kLeastBandRows, 1, pool->threads());
  const int rows = (height + count - 1) / count;
  std::vector<BandLines> bands(static_cast<size_t>(count));
  const auto encode = [&](int band) {
    bands[static_cast<size_t>(band)] =
        EncodeBand(band * rows, std::min(height, (band + 1) * rows), width, kind.type, row);
  };
  if (count == 1) {
    encode(0);
  } else {
    std::atomic<bool> out_of_memory{false};
    pool->ForEach(count, [&](int band) {
      try {
        encode(band);
      } catch (const std::bad_alloc&) {
        out_of_memory = true;
      }
    });
    if (out_of_memory) throw std::bad_alloc();
  }
  AppendBands(bands, encoded);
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
