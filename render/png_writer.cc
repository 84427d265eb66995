#include "render/png_writer.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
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
bool OnlyBlackAndWhite(const unsigned char* data, int width, int first_row, int rows, int stride) {
  constexpr uint64_t kLowBits = 0x0101010101010101ull;
  const int words = width / 8;
  for (int y = first_row; y < first_row + rows; ++y) {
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

/// How a band's rows are filtered and compressed. Rows filtered Up (the difference from the row
/// above) turn the white paper of a page into runs of zero, which run-length matching packs
/// best; rows as they are keep the repeats of a raster page (dots, dithered or scanned) for a
/// full search, which costs more.
enum class Method {
  kUpRuns,      ///< each row but the page's first filtered Up, run-length matching
  kPlainRuns,   ///< rows as they are, run-length matching
  kPlainSearch  ///< rows as they are, zlib's default search (1-bit pages, eight pixels a byte)
};

struct PageImage {
  const unsigned char* data;
  int width;
  int height;
  int stride;
  PngKind kind;
  const Palette* palette;       ///< for a colour page of at most 256 colours, else null
  size_t row_bytes;             ///< of a PNG row, without its filter byte
  const unsigned char* packed;  ///< a 1-bit page's rows as PNG pixels, row_bytes apart
};

/// Row `row` of ink (alpha 255 is black) as 1-bit PNG pixels into `line`: a set bit is white
/// paper. Eight white or eight black pixels at once.
void PackRow(const unsigned char* row, int width, unsigned char* line) {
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
}

/// Row `y` of a colour page as PNG pixels, unfiltered, into `line` (row_bytes long).
void ColourRow(const PageImage& page, int y, unsigned char* line) {
  const auto* pixels =
      reinterpret_cast<const uint32_t*>(page.data + static_cast<size_t>(y) * page.stride);
  const int width = page.width;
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
    return;
  }
  for (int x = 0; x < width; ++x) {
    const uint32_t colour = OverWhite(pixels[x]);
    line[x * 3] = static_cast<unsigned char>(colour >> 16);
    line[x * 3 + 1] = static_cast<unsigned char>(colour >> 8);
    line[x * 3 + 2] = static_cast<unsigned char>(colour);
  }
}

/// One way of compressing a band: its bytes and the Adler-32 of its filtered rows.
struct Encoding {
  std::string deflated;
  uint32_t adler = 1;
  bool failed = false;   ///< no memory, or the compressor failed
  bool stopped = false;  ///< given up as not needed
};

/// Rows of the page, compressed as a part of one deflate stream in one or two ways: the smaller
/// goes in the file.
struct Band {
  int first_row = 0;
  int rows = 0;
  Method methods[2] = {Method::kUpRuns, Method::kUpRuns};
  int tries = 1;
  Encoding tried[2];
  /// The band's rows go filtered Up or as they are, whichever has fewer runs of one value.
  bool pick_filter = false;
  /// Set once the first way is known to be good enough: the second then stops.
  std::atomic<bool> second_needless{false};
};

/// A 1-bit band that run-length matching packs into at most this many bytes a row is white
/// paper but for a little ink: a full search cannot do better by much, so none is made.
constexpr size_t kPlainPageBytesPerRow = 2;

/// Rows filtered at a time, and the room for their compressed bytes: what a thread holds.
constexpr size_t kChunkBytes = 64 << 10;

/// Memory for the compressor, written through before it is used: the compressor reads parts of
/// it first, and memory of the system's that is read before it is written costs, once written,
/// a fault that interrupts every processor running a thread of the process.
void* WrittenMemory(void* /*opaque*/, unsigned items, unsigned size) {
  const size_t bytes = static_cast<size_t>(items) * size;
  void* memory = std::malloc(bytes);
  if (memory != nullptr) std::memset(memory, 0, bytes);
  return memory;
}

void FreeMemory(void* /*opaque*/, void* memory) { std::free(memory); }

/// What a thread keeps from band to band: its buffers and its compressor, so that encoding a
/// page neither maps nor unmaps memory (which, with several threads, stops them all).
class BandScratch {
 public:
  ~BandScratch() {
    for (int i = 0; i < 2; ++i) {
      if (ready_[i]) deflateEnd(&streams_[i]);
    }
  }
  /// A compressor, reset for a new stream: run-length matching, or with `full_search` zlib's
  /// default. Null when it cannot be made.
  z_stream* Stream(bool full_search) {
    const int i = full_search ? 1 : 0;
    if (!ready_[i]) {
      streams_[i] = z_stream{};
      streams_[i].zalloc = WrittenMemory;
      streams_[i].zfree = FreeMemory;
      ready_[i] = full_search ? deflateInit2(&streams_[i], 6, Z_DEFLATED, -15, 8,
                                             Z_DEFAULT_STRATEGY) == Z_OK
                              : deflateInit2(&streams_[i], 3, Z_DEFLATED, -15, 8, Z_RLE) == Z_OK;
      return ready_[i] ? &streams_[i] : nullptr;
    }
    return deflateReset(&streams_[i]) == Z_OK ? &streams_[i] : nullptr;
  }
  std::vector<unsigned char> filtered, deflated;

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

/// out = every bit of `in` reversed, for `count` bytes: grey is 255 less the ink.
void InvertBytes(const unsigned char* in, unsigned char* out, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t v;
    std::memcpy(&v, in + i, 8);
    v = ~v;
    std::memcpy(out + i, &v, 8);
  }
  for (; i < count; ++i) out[i] = static_cast<unsigned char>(~in[i]);
}

/// Row `y` filtered for `method` (its filter byte first) into `out`.
void FilteredRow(const PageImage& page, Method method, int y, unsigned char* out) {
  const size_t row_bytes = page.row_bytes;
  const bool up = method == Method::kUpRuns && y > 0;
  out[0] = up ? kFilterUp : kFilterNone;
  switch (page.kind) {
    case PngKind::kOneBit: {
      const unsigned char* row = page.packed + static_cast<size_t>(y) * row_bytes;
      if (up) {
        SubtractBytes(row, row - row_bytes, out + 1, row_bytes);
      } else {
        std::memcpy(out + 1, row, row_bytes);
      }
      return;
    }
    case PngKind::kGrey: {
      // The difference of two grey rows is that of their ink, reversed.
      const unsigned char* row = page.data + static_cast<size_t>(y) * page.stride;
      if (up) {
        SubtractBytes(row - page.stride, row, out + 1, row_bytes);
      } else {
        InvertBytes(row, out + 1, row_bytes);
      }
      return;
    }
    case PngKind::kColour:
      ColourRow(page, y, out + 1);
      return;
  }
}

/// The number of places in `count` bytes where a byte differs from the one before it.
size_t Changes(const unsigned char* bytes, size_t count) {
  using Signed16 = signed char __attribute__((vector_size(16)));
  size_t changes = 0;
  size_t i = 1;
  // Sixteen at a time: each lane of `counts` goes down by one for each change it sees, at most
  // 255 times before it is added up.
  while (i + 16 <= count) {
    Bytes16 counts{};
    for (int round = 0; round < 255 && i + 16 <= count; ++round, i += 16) {
      Bytes16 here;
      Bytes16 before;
      std::memcpy(&here, bytes + i, 16);
      std::memcpy(&before, bytes + i - 1, 16);
      counts -= reinterpret_cast<Bytes16>(static_cast<Signed16>(here != before));
    }
    for (int lane = 0; lane < 16; ++lane) changes += counts[lane];
  }
  for (; i < count; ++i) changes += bytes[i] != bytes[i - 1];
  return changes;
}

/// For a grey band: whether its rows are better filtered Up than as they are. Run-length
/// matching packs a row into about one symbol for each run of one value, so the way with fewer
/// runs is the smaller, all but always; on a draw, Up. `line` has room for a row.
bool FewerRunsUp(const PageImage& page, const Band& band, unsigned char* line) {
  size_t up = 0;
  size_t plain = 0;
  for (int y = band.first_row; y < band.first_row + band.rows; ++y) {
    const unsigned char* row = page.data + static_cast<size_t>(y) * page.stride;
    // Grey is the ink reversed: the runs are the ink's.
    plain += Changes(row, page.row_bytes);
    if (y == 0) {
      up += Changes(row, page.row_bytes);
      continue;
    }
    SubtractBytes(row - page.stride, row, line, page.row_bytes);
    up += Changes(line, page.row_bytes);
  }
  return up <= plain;
}

/// Filters and compresses `band`'s rows the `attempt`th way as a part of one deflate stream, a
/// few rows at a time: the last band ends the stream, the others end on a byte boundary with no
/// final block, so that the bands' bytes follow one another.
void CompressBand(const PageImage& page, bool last, Band& band, int attempt) {
  thread_local BandScratch scratch;
  if (band.pick_filter) {
    scratch.filtered.resize(page.row_bytes + 1);
    band.methods[0] =
        FewerRunsUp(page, band, scratch.filtered.data()) ? Method::kUpRuns : Method::kPlainRuns;
  }
  const Method method = band.methods[attempt];
  Encoding& encoding = band.tried[attempt];
  const size_t row_bytes = page.row_bytes;
  const int chunk_rows = static_cast<int>(std::max<size_t>(1, kChunkBytes / (row_bytes + 1)));
  scratch.filtered.resize(static_cast<size_t>(chunk_rows) * (row_bytes + 1));
  scratch.deflated.resize(kChunkBytes);
  z_stream* stream = scratch.Stream(method == Method::kPlainSearch);
  if (stream == nullptr) {
    encoding.failed = true;
    return;
  }
  const bool may_stop = attempt == 1;
  uint32_t adler = 1;
  for (int r = 0; r < band.rows || r == 0; r += chunk_rows) {
    if (may_stop && band.second_needless.load(std::memory_order_relaxed)) {
      encoding.stopped = true;
      return;
    }
    const int rows = std::min(chunk_rows, band.rows - r);
    for (int i = 0; i < rows; ++i) {
      FilteredRow(page, method, band.first_row + r + i,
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
      encoding.deflated.append(reinterpret_cast<const char*>(scratch.deflated.data()),
                               scratch.deflated.size() - stream->avail_out);
    } while (status == Z_OK && stream->avail_out == 0);
    if (end) {
      encoding.failed = last ? status != Z_STREAM_END : status != Z_OK;
      break;
    }
    if (status != Z_OK) {
      encoding.failed = true;
      break;
    }
  }
  encoding.adler = adler;
  // A 1-bit page that is white but for a little ink needs no full search.
  if (attempt == 0 && band.tries == 2 && page.kind == PngKind::kOneBit && !encoding.failed &&
      encoding.deflated.size() <= kPlainPageBytesPerRow * static_cast<size_t>(band.rows)) {
    band.second_needless.store(true, std::memory_order_relaxed);
  }
}

/// The way of `band` that goes in the file; null when one that is needed failed.
const Encoding* Chosen(const Band& band) {
  const Encoding& first = band.tried[0];
  if (first.failed) return nullptr;
  if (band.tries == 1 || band.second_needless.load(std::memory_order_relaxed)) return &first;
  const Encoding& second = band.tried[1];
  if (second.failed || second.stopped) return nullptr;
  return second.deflated.size() < first.deflated.size() ? &second : &first;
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

PagePixels PixelsOf(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  return {cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
          cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface),
          cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32};
}

void GreyOfRow(const unsigned char* row, int width, bool colour, uint8_t* grey) {
  if (!colour) return InvertBytes(row, grey, static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    uint32_t argb;
    std::memcpy(&argb, row + 4 * static_cast<size_t>(x), 4);
    grey[x] = GreyOf(OverWhite(argb));
  }
}

void EncodePagePng(cairo_surface_t* surface, int dpi, TaskPool& pool, std::string& png,
                   PngKind* kind_out) {
  const PagePixels pixels = PixelsOf(surface);
  const unsigned char* data = pixels.data;
  const int width = pixels.width;
  const int height = pixels.height;
  const int stride = pixels.stride;
  const bool colour = pixels.colour;

  // An ink page is looked at in groups of rows at once: whether it holds only black and white,
  // and if so its rows packed eight pixels a byte, which both ways of compressing it read.
  const size_t packed_row_bytes = (static_cast<size_t>(width) + 7) / 8;
  std::unique_ptr<unsigned char[]> packed;
  PngKind kind = PngKind::kColour;
  if (!colour) {
    constexpr int kGroupRows = 128;
    const int groups = (height + kGroupRows - 1) / kGroupRows;
    std::atomic<bool> grey{false};
    pool.ForEach(groups, [&](int group) {
      const int first = group * kGroupRows;
      if (!grey.load(std::memory_order_relaxed) &&
          !OnlyBlackAndWhite(data, width, first, std::min(kGroupRows, height - first), stride)) {
        grey.store(true, std::memory_order_relaxed);
      }
    });
    kind = grey.load() ? PngKind::kGrey : PngKind::kOneBit;
    if (kind == PngKind::kOneBit) {
      packed.reset(new unsigned char[std::max<size_t>(packed_row_bytes * height, 1)]);
      pool.ForEach(groups, [&](int group) {
        const int first = group * kGroupRows;
        for (int y = first; y < std::min(first + kGroupRows, height); ++y) {
          PackRow(data + static_cast<size_t>(y) * stride, width,
                  packed.get() + static_cast<size_t>(y) * packed_row_bytes);
        }
      });
    }
  }
  if (kind_out != nullptr) *kind_out = kind;
  auto palette = std::make_unique<Palette>();
  const bool few_colours =
      kind == PngKind::kColour && palette->Collect(data, width, height, stride);
  const size_t row_bytes = kind == PngKind::kOneBit                ? packed_row_bytes
                           : kind == PngKind::kGrey || few_colours ? static_cast<size_t>(width)
                                                                   : static_cast<size_t>(width) * 3;
  const PageImage page{data,      width,       height,
                       stride,    kind,        few_colours ? palette.get() : nullptr,
                       row_bytes, packed.get()};

  // A 1-bit page is small: one band, filtered Up and run-length matched, or as it is with the
  // full search, the smaller in the file. A grey page goes in bands, each with its rows filtered
  // Up or as they are, whichever has fewer runs. A colour page goes in bands and beside them as
  // one stream, the smaller in the file.
  const int band_rows = kind == PngKind::kOneBit
                            ? std::max(height, 1)
                            : static_cast<int>(std::max<size_t>(1, kBandBytes / (row_bytes + 1)));
  const size_t band_count = static_cast<size_t>((std::max(height, 1) + band_rows - 1) / band_rows);
  std::vector<Band> bands(band_count);
  Band whole;
  struct Job {
    Band* band;
    int attempt;
    bool last;
  };
  std::vector<Job> jobs;
  if (kind == PngKind::kColour) {
    whole.rows = height;
    whole.methods[0] = Method::kPlainRuns;
    jobs.push_back({&whole, 0, true});  // the longest task starts first
  }
  for (size_t b = 0; b < bands.size(); ++b) {
    Band& band = bands[b];
    band.first_row = static_cast<int>(b) * band_rows;
    band.rows = std::min(band_rows, height - band.first_row);
    const bool last = b + 1 == bands.size();
    switch (kind) {
      case PngKind::kOneBit:
        // Runs first: when they are good enough, the search stops early, or never starts.
        band.methods[1] = Method::kPlainSearch;
        band.tries = 2;
        jobs.push_back({&band, 0, last});
        jobs.push_back({&band, 1, last});
        break;
      case PngKind::kGrey:
        band.pick_filter = true;
        jobs.push_back({&band, 0, last});
        break;
      case PngKind::kColour:
        band.methods[0] = Method::kPlainRuns;
        jobs.push_back({&band, 0, last});
        break;
    }
  }
  pool.ForEach(static_cast<int>(jobs.size()), [&](int task) {
    const Job& job = jobs[static_cast<size_t>(task)];
    try {
      CompressBand(page, job.last, *job.band, job.attempt);
    } catch (const std::bad_alloc&) {
      job.band->tried[job.attempt].failed = true;
    }
  });
  std::vector<const Encoding*> chosen;
  size_t banded = 0;
  bool one_stream = false;
  for (const Band& band : bands) {
    const Encoding* encoding = Chosen(band);
    if (encoding == nullptr) throw std::bad_alloc();
    chosen.push_back(encoding);
    banded += encoding->deflated.size();
  }
  if (kind == PngKind::kColour) {
    const Encoding* one = Chosen(whole);
    if (one == nullptr) throw std::bad_alloc();
    one_stream = one->deflated.size() <= banded;
    if (one_stream) chosen.assign(1, one);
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
  for (size_t i = 0; i < chosen.size(); ++i) {
    png += chosen[i]->deflated;
    const int rows = one_stream ? height : bands[i].rows;
    const size_t length = static_cast<size_t>(rows) * (row_bytes + 1);
    adler = total == 0 ? chosen[i]->adler
                       : static_cast<uint32_t>(adler32_combine(adler, chosen[i]->adler,
                                                               static_cast<z_off_t>(length)));
    total += length;
  }
  PutNumber(png, adler);
  EndChunk(png, start);
  start = BeginChunk(png, "IEND");
  EndChunk(png, start);
}

}  // namespace talven::render
