/*
 * Turns pages of 8-bit grey pixels into a PWG raster stream whose page headers carry a count known
 * only at the end. For each page, AddPage builds one string: a header from PageHeader, then rows
 * that LineOf converts to the wanted type and AppendPackedLine compresses, each behind a byte
 * counting identical rows. AddPage also notes where the header starts, and Finish writes the count
 * at those places, so it must follow the last AddPage. A failed write sticks in ok_ and stops
 * later ones.
 */
#include "platform/printers/pwg_raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace talven::printers {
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

// Stores the most significant byte first, whatever the machine's own order: 300 becomes 00 00 01
// 2C.
void PutNumber(std::string& header, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) header[offset + i] = static_cast<char>(value >> (24 - 8 * i));
}

// Cuts the text at 63 bytes, so the zeros the header was filled with still end it. The page size
// name at 1732 thus stays within the header: 1732 + 64 = 1796.
void PutText(std::string& header, size_t offset, const std::string& text) {
  std::copy_n(text.begin(), std::min<size_t>(text.size(), 63), header.begin() + offset);
}

std::string PageHeader(const render::PixelPage& page, int dpi, PwgType type, uint32_t count,
                       const std::string& media, uint32_t bytes_per_line) {
  std::string header(kHeaderSize, '\0');
  const bool black = type == PwgType::kBlack1;
  const bool colour = type == PwgType::kSrgb8;
  PutText(header, kMediaClass, "PwgRaster");
  PutNumber(header, kResolution, dpi);
  PutNumber(header, kResolution + 4, dpi);
  // Pixels to points, rounded down: 2550 pixels at 300 dpi give 612. The dpi must not be 0.
  PutNumber(header, kPageSize, static_cast<uint32_t>(page.width * 72 / dpi));
  PutNumber(header, kPageSize + 4, static_cast<uint32_t>(page.height * 72 / dpi));
  PutNumber(header, kWidth, page.width);
  PutNumber(header, kHeight, page.height);
  PutNumber(header, kBitsPerColor, black ? 1 : 8);
  PutNumber(header, kBitsPerPixel, black ? 1 : colour ? 24 : 8);
  PutNumber(header, kBytesPerLine, bytes_per_line);
  PutNumber(header, kColorSpace,
            black    ? kColorSpaceBlack
            : colour ? kColorSpaceSrgb
                     : kColorSpaceGrey);
  PutNumber(header, kNumColors, colour ? 3 : 1);
  PutNumber(header, kTotalPageCount, count);
  PutNumber(header, kCrossFeedTransform, 1);
  PutNumber(header, kFeedTransform, 1);
  PutNumber(header, kAlternatePrimary, 0xFFFFFF);
  PutText(header, kPageSizeName, media);
  return header;
}

// One line in the raster's own form: a line is a unit per pixel (8 pixels of a 1-bit page, one
// byte of a grey page, three of a colour page); a run of 2 to 128 equal units is (count - 1,
// unit), a single unit is (0, unit), and 2 to 128 units that differ from their next are
// (257 - count, the units).
void AppendPackedLine(std::string_view line, std::string& out, size_t unit_size = 1) {
  const size_t units = line.size() / unit_size;
  const auto unit = [&](size_t i) { return line.substr(i * unit_size, unit_size); };
  size_t i = 0;
  while (i < units) {
    size_t run = 1;
    while (i + run < units && run < 128 && unit(i + run) == unit(i)) ++run;
    // A lone last unit also goes here, so the code below has a next unit that differs from this
    // one. Grey bytes A A A B C give 2, A and then 255, B, C.
    if (run > 1 || i + 1 == units) {
      out += static_cast<char>(run - 1);
      out += unit(i);
      i += run;
      continue;
    }
    size_t literal = 1;
    // Takes a further unit only if it is the last or differs from the one after it, so the start
    // of a run is left for the next pass: of A B B, only A is taken.
    while (i + literal < units && literal < 128 &&
           (i + literal + 1 == units || unit(i + literal) != unit(i + literal + 1))) {
      ++literal;
    }
    out += static_cast<char>(literal == 1 ? 0 : 257 - literal);
    out.append(line.substr(i * unit_size, literal * unit_size));
    i += literal;
  }
}

std::string LineOf(const render::PixelPage& page, int y, PwgType type, uint32_t bytes_per_line) {
  std::string line(bytes_per_line, '\0');
  const uint8_t* grey = page.grey.data() + static_cast<size_t>(y) * page.width;
  if (type == PwgType::kGrey8) {
    std::memcpy(line.data(), grey, page.width);
    return line;
  }
  if (type == PwgType::kSrgb8) {
    for (int x = 0; x < page.width; ++x) line.replace(3 * x, 3, 3, static_cast<char>(grey[x]));
    return line;
  }
  for (int x = 0; x < page.width; ++x) {
    // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1. Spare bits after the last
    // pixel stay 0.
    if (grey[x] < 128) line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
  }
  return line;
}

}  // namespace

bool StringPwgOutput::Append(std::string_view bytes) {
  out_.append(bytes);
  return true;
}

bool StringPwgOutput::Overwrite(size_t offset, std::string_view bytes) {
  // The subtraction comes after the offset check, so it cannot wrap. Writing 4 bytes at offset 8
  // of 10 is refused, as the string never grows here.
  if (offset > out_.size() || bytes.size() > out_.size() - offset) return false;
  std::copy(bytes.begin(), bytes.end(), out_.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

// Header offsets count from the writer's first byte, so `out` must be empty here for Overwrite to
// hit the right place. The first header starts at 4.
PwgRasterWriter::PwgRasterWriter(int dpi, PwgType type, std::string media, PwgOutput& out)
    : dpi_(dpi), type_(type), media_(std::move(media)), out_(out) {
  ok_ = out_.Append("RaS2");
  size_ = 4;
}

bool PwgRasterWriter::AddPage(const render::PixelPage& page) {
  if (!ok_) return false;
  const uint32_t bytes_per_line = type_ == PwgType::kBlack1  ? (page.width + 7) / 8
                                  : type_ == PwgType::kSrgb8 ? 3 * static_cast<uint32_t>(page.width)
                                                             : static_cast<uint32_t>(page.width);
  headers_.push_back(size_);
  // The page count is known at the end: Finish puts it in.
  std::string encoded = PageHeader(page, dpi_, type_, 0, media_, bytes_per_line);
  // LineOf reads whole rows unchecked, so the pixels must cover width * height before it is
  // called.
  if (page.height > 0 && page.grey.size() >= static_cast<size_t>(page.width) * page.height) {
    std::string line = LineOf(page, 0, type_, bytes_per_line);
    std::string next;
    for (int y = 0; y < page.height;) {
      int repeat = 1;
      // The next line is fetched before the limit of 256 is tested, so that when the limit stops
      // the loop, `next` already holds the first unwritten line for the swap below. The limit
      // keeps repeat - 1 within one byte.
      while (y + repeat < page.height &&
             (next = LineOf(page, y + repeat, type_, bytes_per_line)) == line && repeat < 256) {
        ++repeat;
      }
      encoded += static_cast<char>(repeat - 1);
      AppendPackedLine(line, encoded, type_ == PwgType::kSrgb8 ? 3 : 1);
      y += repeat;
      line.swap(next);
    }
  }
  ok_ = out_.Append(encoded);
  size_ += encoded.size();
  return ok_;
}

bool PwgRasterWriter::Finish() {
  const auto count = static_cast<uint32_t>(headers_.size());
  char number[4];
  for (int i = 0; i < 4; ++i) number[i] = static_cast<char>(count >> (24 - 8 * i));
  for (const size_t header : headers_) {
    if (!ok_) break;
    // Replaces the 0 that AddPage wrote; for the first page that is at 4 + 452 = 456.
    ok_ = out_.Overwrite(header + kTotalPageCount, std::string_view(number, 4));
  }
  return ok_;
}

std::string EncodePwgRaster(const std::vector<render::PixelPage>& pages, int dpi, PwgType type,
                            const std::string& media) {
  std::string out;
  StringPwgOutput output(out);
  PwgRasterWriter writer(dpi, type, media, output);
  for (const render::PixelPage& page : pages) writer.AddPage(page);
  writer.Finish();
  return out;
}

}  // namespace talven::printers
