#include "render/png_writer.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace talven::render {
namespace {

/// Rows of at most this many bytes go into one band, compressed on its own.
constexpr size_t kBandBytes = 1 << 20;

// PNG's row filters that the writer uses.
constexpr unsigned char kFilterNone = 0;
constexpr unsigned char kFilterUp = 2;

/// Whether every byte of the first `width` of each row is 0 or 255, eight at a time.
bool OnlyBlackAndWhite(const unsigned char* data, int width, int height, int stride) {
  constexpr uint64_t kLowBits = 0x0101010101010101ull;
  const int words = width / 8;
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<size_t>(y) * stride;
    for (int w = 0; w < words; ++w) {
      uint64_t v;
      std::memcpy(&v, row + w * 8, 8);
      if (v == 0) continue;
      // Each byte 0xFF where its top bit is set, else 0: equal to v only for bytes of 0 or 255.
      if (v != ((v >> 7) & kLowBits) * 0xFF) return false;
    }
    for (int x = words * 8; x < width; ++x) {
      if (row[x] != 0 && row[x] != 255) return false;
    }
  }
  return true;
}

/// The colours of a colour page, when there are at most 256 of them (raster colours and the
/// greys of smoothed text usually are): the page is then written with a palette, a third of
/// the bytes to compress. Once collected, looking a colour up changes nothing, so bands may
/// look up at once.
class Palette {
 public:
  /// Collects the page's colours; false when there are more than 256.
  bool Collect(const unsigned char* data, int width, int height, int stride) {
    uint32_t last = 0xFFFFFFFFu;
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < width; ++x) {
        if (row[x] == last) continue;
        last = row[x];
        if (Add(OverWhite(row[x])) < 0) return false;
      }
    }
    return true;
  }
  /// The palette index of a collected colour.
  int Index(uint32_t colour) const {
    size_t slot = Slot(colour);
    while (used_[slot] && keys_[slot] != colour) slot = (slot + 1) % kSlots;
    return used_[slot] ? values_[slot] : 0;
  }
  const std::vector<uint32_t>& colours() const { return colours_; }

 private:
  static constexpr size_t kSlots = 512;
  static size_t Slot(uint32_t colour) { return (colour * 2654435761u) >> 23; }  // 9 bits
  /// The index of `colour`, adding it while there is room; -1 when full.
  int Add(uint32_t colour) {
    size_t slot = Slot(colour);
    while (used_[slot]) {
      if (keys_[slot] == colour) return values_[slot];
      slot = (slot + 1) % kSlots;
    }
    if (colours_.size() == 256) return -1;
    used_[slot] = true;
    keys_[slot] = colour;
    values_[slot] = static_cast<int>(colours_.size());
    colours_.push_back(colour);
    return values_[slot];
  }
  std::array<bool, kSlots> used_{};
  std::array<uint32_t, kSlots> keys_{};
  std::array<int, kSlots> values_{};
  std::vector<uint32_t> colours_;
};

struct PageImage {
  const unsigned char* data;
  int width;
  int height;
  int stride;
  PngKind kind;
  const Palette* palette;  ///< for a colour page of at most 256 colours, else null
  size_t row_bytes;        ///< of a PNG row, without its filter byte
};

/// Row `y` of the page as PNG pixels, unfiltered, into `line` (row_bytes long).
void PngRow(const PageImage& page, int y, unsigned char* line) {
  const unsigned char* row = page.data + static_cast<size_t>(y) * page.stride;
  const int width = page.width;
  switch (page.kind) {
    case PngKind::kOneBit: {
      // A set bit is white paper. Eight white or eight black pixels at once.
      int x = 0;
      for (; x + 8 <= width; x += 8) {
        uint64_t v;
        std::memcpy(&v, row + x, 8);
        if (v == 0) {
          line[x / 8] = 0xFF;
          continue;
        }
        unsigned char bits = 0;
        for (int i = 0; i < 8; ++i) {
          if (row[x + i] == 0) bits |= static_cast<unsigned char>(0x80 >> i);
        }
        line[x / 8] = bits;
      }
      if (x < width) {
        unsigned char bits = 0;
        for (int i = 0; x + i < width; ++i) {
          if (row[x + i] == 0) bits |= static_cast<unsigned char>(0x80 >> i);
        }
        line[x / 8] = bits;
      }
      break;
    }
    case PngKind::kGrey: {
      // Grey is 255 less the ink: every bit reversed, eight pixels at a time.
      int x = 0;
      for (; x + 8 <= width; x += 8) {
        uint64_t ink;
        std::memcpy(&ink, row + x, 8);
        ink = ~ink;
        std::memcpy(line + x, &ink, 8);
      }
      for (; x < width; ++x) line[x] = static_cast<unsigned char>(255 - row[x]);
      break;
    }
    case PngKind::kColour: {
      const auto* pixels = reinterpret_cast<const uint32_t*>(row);
      if (page.palette != nullptr) {
        // Neighbours are mostly the same (white paper): look a colour up once per run.
        uint32_t last = ~pixels[0];
        unsigned char index = 0;
        for (int x = 0; x < width; ++x) {
          if (pixels[x] != last) {
            last = pixels[x];
            index = static_cast<unsigned char>(page.palette->Index(OverWhite(last)));
          }
          line[x] = index;
        }
        break;
      }
      for (int x = 0; x < width; ++x) {
        const uint32_t colour = OverWhite(pixels[x]);
        line[x * 3] = static_cast<unsigned char>(colour >> 16);
        line[x * 3 + 1] = static_cast<unsigned char>(colour >> 8);
        line[x * 3 + 2] = static_cast<unsigned char>(colour);
      }
      break;
    }
  }
}

/// One band's compressed rows and the Adler-32 of its filtered rows.
struct Band {
  int first_row = 0;
  int rows = 0;
  std::string deflated;
  uint32_t adler = 1;
  bool failed = false;
  /// The whole page in one stream with its rows unfiltered, compressed as a single thread
  /// would (1-bit pages with the full search): never larger than such a writer makes it.
  bool whole = false;
};

/// Rows filtered at a time, and the room for their compressed bytes: what a thread holds.
constexpr size_t kChunkBytes = 64 << 10;

/// What a thread keeps from band to band: its buffers and its compressor, so that encoding a
/// page neither maps nor unmaps memory (which, with several threads, stops them all).
class BandScratch {
 public:
  ~BandScratch() {
    for (int i = 0; i < 2; ++i) {
      if (ready_[i]) deflateEnd(&streams_[i]);
    }
  }
  /// A compressor, reset for a new stream: run-length matching (grey and colour pages, bands),
  /// or with `full_search` zlib's default (1-bit pages, which pack eight pixels a byte and gain
  /// from it). Null when it cannot be made.
  z_stream* Stream(bool full_search) {
    const int i = full_search ? 1 : 0;
    if (!ready_[i]) {
      streams_[i] = z_stream{};
      ready_[i] = full_search ? deflateInit2(&streams_[i], 6, Z_DEFLATED, -15, 8,
                                             Z_DEFAULT_STRATEGY) == Z_OK
                              : deflateInit2(&streams_[i], 3, Z_DEFLATED, -15, 8, Z_RLE) == Z_OK;
      return ready_[i] ? &streams_[i] : nullptr;
    }
    return deflateReset(&streams_[i]) == Z_OK ? &streams_[i] : nullptr;
  }
  std::vector<unsigned char> above, line, filtered, deflated;

 private:
  z_stream streams_[2]{};
  bool ready_[2] = {false, false};
};

using Bytes16 = unsigned char __attribute__((vector_size(16)));

/// out = a - b, byte by byte (modulo 256), for `count` bytes.
void SubtractBytes(const unsigned char* a, const unsigned char* b, unsigned char* out,
                   size_t count) {
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    Bytes16 va;
    Bytes16 vb;
    std::memcpy(&va, a + i, 16);
    std::memcpy(&vb, b + i, 16);
    const Bytes16 difference = va - vb;
    std::memcpy(out + i, &difference, 16);
  }
  for (; i < count; ++i) out[i] = static_cast<unsigned char>(a[i] - b[i]);
}

/// Filtered row `y` (its filter byte first) into `out`. Each row of a black-and-white or grey
/// page but its first is filtered Up (the difference from the row above): on a mostly white
/// page most rows then become runs of zero, which run-length matching packs best. For a 1-bit
/// page `above` holds row y - 1 as PNG pixels and `line` has room for row y.
/// With `unfiltered` every row is as it is.
void FilteredRow(const PageImage& page, int y, bool unfiltered, BandScratch& scratch,
                 unsigned char* out) {
  const size_t row_bytes = page.row_bytes;
  out[0] = y == 0 ? kFilterNone : kFilterUp;
  if (unfiltered && page.kind != PngKind::kColour) {
    out[0] = kFilterNone;
    PngRow(page, y, out + 1);
    return;
  }
  if (page.kind == PngKind::kGrey) {
    // Grey is 255 less the ink: the difference of two rows is that of their ink, reversed.
    const unsigned char* row = page.data + static_cast<size_t>(y) * page.stride;
    if (y > 0) {
      SubtractBytes(row - page.stride, row, out + 1, row_bytes);
    } else {
      for (size_t i = 0; i < row_bytes; ++i) out[1 + i] = static_cast<unsigned char>(~row[i]);
    }
    return;
  }
  if (page.kind == PngKind::kColour) {
    // Colour raster is dithered dots, which differ from the row above as often as not: rows
    // are compressed as they are.
    out[0] = kFilterNone;
    PngRow(page, y, out + 1);
    return;
  }
  PngRow(page, y, scratch.line.data());
  SubtractBytes(scratch.line.data(), scratch.above.data(), out + 1, row_bytes);
  scratch.above.swap(scratch.line);
}

/// Filters and compresses a band's rows as a part of one deflate stream, a few rows at a time:
/// the last band ends the stream, the others end on a byte boundary with no final block, so
/// that the bands' bytes follow one another.
void CompressBand(const PageImage& page, bool last, Band& band) {
  thread_local BandScratch scratch;
  const size_t row_bytes = page.row_bytes;
  if (page.kind == PngKind::kOneBit && !band.whole) {
    scratch.above.assign(row_bytes, 0);
    scratch.line.resize(row_bytes);
    if (band.first_row > 0) PngRow(page, band.first_row - 1, scratch.above.data());
  }
  const int chunk_rows = static_cast<int>(std::max<size_t>(1, kChunkBytes / (row_bytes + 1)));
  scratch.filtered.resize(static_cast<size_t>(chunk_rows) * (row_bytes + 1));
  scratch.deflated.resize(kChunkBytes);
  z_stream* stream = scratch.Stream(band.whole && page.kind == PngKind::kOneBit);
  if (stream == nullptr) {
    band.failed = true;
    return;
  }
  uint32_t adler = 1;
  for (int r = 0; r < band.rows || r == 0; r += chunk_rows) {
    const int rows = std::min(chunk_rows, band.rows - r);
    for (int i = 0; i < rows; ++i) {
      FilteredRow(page, band.first_row + r + i, band.whole, scratch,
                  scratch.filtered.data() + static_cast<size_t>(i) * (row_bytes + 1));
    }
    const size_t size = static_cast<size_t>(std::max(rows, 0)) * (row_bytes + 1);
    adler = static_cast<uint32_t>(libdeflate_adler32(adler, scratch.filtered.data(), size));
    const bool end = r + chunk_rows >= band.rows;
    const int flush = !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    stream->next_in = scratch.filtered.data();
    stream->avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    do {
      stream->next_out = scratch.deflated.data();
      stream->avail_out = static_cast<uInt>(scratch.deflated.size());
      status = deflate(stream, flush);
      band.deflated.append(reinterpret_cast<const char*>(scratch.deflated.data()),
                           scratch.deflated.size() - stream->avail_out);
    } while (status == Z_OK && stream->avail_out == 0);
    if (end) {
      band.failed = last ? status != Z_STREAM_END : status != Z_OK;
      break;
    }
    if (status != Z_OK) {
      band.failed = true;
      break;
    }
  }
  band.adler = adler;
}

void PutNumber(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

/// Appends a chunk of `type` whose data is what follows `start` in `out` (the type included).
void EndChunk(std::string& out, size_t start) {
  const size_t length = out.size() - start - 4;
  const std::string_view typed(out.data() + start, out.size() - start);
  const auto crc = static_cast<uint32_t>(libdeflate_crc32(0, typed.data(), typed.size()));
  std::string length_bytes;
  PutNumber(length_bytes, static_cast<uint32_t>(length));
  out.insert(start, length_bytes);
  PutNumber(out, crc);
}

size_t BeginChunk(std::string& out, const char* type) {
  const size_t start = out.size();
  out.append(type, 4);
  return start;
}

}  // namespace

void EncodePagePng(cairo_surface_t* surface, int dpi, TaskPool& pool, std::string& png,
                   PngKind* kind_out) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const bool colour = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  const PngKind kind = colour                                           ? PngKind::kColour
                       : OnlyBlackAndWhite(data, width, height, stride) ? PngKind::kOneBit
                                                                        : PngKind::kGrey;
  if (kind_out != nullptr) *kind_out = kind;
  auto palette = std::make_unique<Palette>();
  const bool few_colours =
      kind == PngKind::kColour && palette->Collect(data, width, height, stride);
  const size_t row_bytes = kind == PngKind::kOneBit ? (static_cast<size_t>(width) + 7) / 8
                           : kind == PngKind::kGrey || few_colours ? static_cast<size_t>(width)
                                                                   : static_cast<size_t>(width) * 3;
  const PageImage page{data,     width, height, stride, kind, few_colours ? palette.get() : nullptr,
                       row_bytes};

  const int band_rows = static_cast<int>(std::max<size_t>(1, kBandBytes / (row_bytes + 1)));
  std::vector<Band> bands(static_cast<size_t>((std::max(height, 1) + band_rows - 1) / band_rows));
  for (size_t b = 0; b < bands.size(); ++b) {
    bands[b].first_row = static_cast<int>(b) * band_rows;
    bands[b].rows = std::min(band_rows, height - bands[b].first_row);
  }
  // The bands, and beside them the whole page as one stream: the smaller goes in the file.
  Band whole;
  whole.rows = height;
  whole.whole = true;
  bool out_of_memory = false;
  // The whole page, the longest task, starts first.
  pool.ForEach(static_cast<int>(bands.size()) + 1, [&](int task) {
    const bool is_whole = task == 0;
    Band& band = is_whole ? whole : bands[task - 1];
    try {
      CompressBand(page, is_whole || static_cast<size_t>(task) == bands.size(), band);
    } catch (const std::bad_alloc&) {
      band.failed = true;
    }
  });
  size_t banded = 0;
  for (const Band& band : bands) {
    out_of_memory = out_of_memory || band.failed;
    banded += band.deflated.size();
  }
  if (out_of_memory || whole.failed) throw std::bad_alloc();
  if (whole.deflated.size() <= banded) {
    bands.clear();
    bands.push_back(std::move(whole));
  }

  png.clear();
  png.append("\x89PNG\r\n\x1a\n", 8);
  size_t start = BeginChunk(png, "IHDR");
  PutNumber(png, static_cast<uint32_t>(width));
  PutNumber(png, static_cast<uint32_t>(height));
  png += static_cast<char>(kind == PngKind::kOneBit ? 1 : 8);
  png += static_cast<char>(kind != PngKind::kColour ? 0 : few_colours ? 3 : 2);
  png.append(3, '\0');  // deflate, adaptive filters, not interlaced
  EndChunk(png, start);
  if (few_colours) {
    start = BeginChunk(png, "PLTE");
    for (const uint32_t c : palette->colours()) {
      png += static_cast<char>(c >> 16);
      png += static_cast<char>(c >> 8);
      png += static_cast<char>(c);
    }
    EndChunk(png, start);
  }
  start = BeginChunk(png, "pHYs");
  const auto per_metre = static_cast<uint32_t>(std::lround(dpi / 0.0254));
  PutNumber(png, per_metre);
  PutNumber(png, per_metre);
  png += '\1';  // per metre
  EndChunk(png, start);
  start = BeginChunk(png, "IDAT");
  png += '\x78';  // deflate with a 32 KB window
  png += '\x5E';  // a fast level, and the header's check
  uint32_t adler = 1;
  size_t total = 0;
  for (const Band& band : bands) {
    png += band.deflated;
    const size_t length = static_cast<size_t>(band.rows) * (row_bytes + 1);
    adler = total == 0 ? band.adler
                       : static_cast<uint32_t>(
                             adler32_combine(adler, band.adler, static_cast<z_off_t>(length)));
    total += length;
  }
  PutNumber(png, adler);
  EndChunk(png, start);
  start = BeginChunk(png, "IEND");
  EndChunk(png, start);
}

}  // namespace talven::render
