#include "render/page_output.h"

#include <cairo-pdf.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <utility>

#include "render/cairo_canvas.h"
#include "render/png_writer.h"

namespace talven::render {
namespace {

constexpr double kPointsPerDot = 72.0 / 300.0;

/// Page memory straight from the system: pages of it that nothing is drawn on are never
/// touched, so a mostly white page costs little more than its ink, and every page gives all of
/// its memory back when it is done (the heap would otherwise grow with the page count).
struct PageMemory {
  void* data;
  size_t size;
  std::shared_ptr<PageMemoryPool> pool;  ///< where it goes back to, if any
};

const cairo_user_data_key_t kPageMemoryKey{};

}  // namespace

/// Page memory used again: in a process of several threads, fresh memory first read and then
/// written costs a fault that stops every processor running one of them, which drawing does all
/// over a page (blending reads what is below), and so does giving it back. A page given back is
/// cleared (by the thread that encoded it) and kept for the next, up to `most` pages.
class PageMemoryPool {
 public:
  explicit PageMemoryPool(size_t most) : most_(most) {}
  ~PageMemoryPool() {
    for (const auto& [data, size] : kept_) munmap(data, size);
  }
  /// Memory of `size` bytes, all zero; MAP_FAILED when there is none.
  void* Take(size_t size) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t i = 0; i < kept_.size(); ++i) {
        if (kept_[i].second != size) continue;
        void* data = kept_[i].first;
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
        return data;
      }
    }
    return mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                -1, 0);
  }
  void Give(void* data, size_t size) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (kept_.size() < most_) {
        std::memset(data, 0, size);
        kept_.emplace_back(data, size);
        return;
      }
    }
    munmap(data, size);
  }

 private:
  const size_t most_;
  std::mutex mutex_;
  std::vector<std::pair<void*, size_t>> kept_;
};

namespace {

void ReleasePageMemory(void* memory) {
  auto* page = static_cast<PageMemory*>(memory);
  if (page->pool != nullptr) {
    page->pool->Give(page->data, page->size);
  } else {
    munmap(page->data, page->size);
  }
  delete page;
}

/// An image surface of `format` on page memory, all transparent (zero), from `pool` when given.
cairo_surface_t* NewPageSurface(cairo_format_t format, int width, int height,
                                const std::shared_ptr<PageMemoryPool>& pool) {
  const int stride = cairo_format_stride_for_width(format, width);
  const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
  void* data = size == 0         ? MAP_FAILED
               : pool != nullptr ? pool->Take(size)
                                 : mmap(nullptr, size, PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return cairo_image_surface_create(format, width, height);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data),
                                                                 format, width, height, stride);
  cairo_surface_set_user_data(surface, &kPageMemoryKey, new PageMemory{data, size, pool},
                              ReleasePageMemory);
  return surface;
}

/// An empty page at `dpi`, with a context scaled to dots. The surface holds only ink (alpha),
/// a quarter of what colour takes: a monochrome printer's page needs no more.
cairo_t* NewImagePage(const PageFrame& frame, int dpi,
                      const std::shared_ptr<PageMemoryPool>& pool = nullptr) {
  const double scale = dpi / 300.0;
  cairo_surface_t* surface =
      NewPageSurface(CAIRO_FORMAT_A8, static_cast<int>(std::ceil(frame.paper_width * scale)),
                     static_cast<int>(std::ceil(frame.paper_height * scale)), pool);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw std::bad_alloc();  // no memory for the page
  }
  cairo_t* cr = cairo_create(surface);
  cairo_surface_destroy(surface);  // the context holds the last reference
  cairo_scale(cr, scale, scale);
  return cr;
}

/// The same page in colour, its ink black. Transparent pixels are the white paper: a page of
/// colour costs memory only where something is drawn, as the ink page does.
cairo_t* ColourImagePage(cairo_t* ink, const std::shared_ptr<PageMemoryPool>& pool = nullptr) {
  cairo_surface_t* ink_surface = cairo_get_target(ink);
  if (cairo_image_surface_get_format(ink_surface) != CAIRO_FORMAT_A8) return ink;
  cairo_surface_flush(ink_surface);
  cairo_surface_t* surface =
      NewPageSurface(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(ink_surface),
                     cairo_image_surface_get_height(ink_surface), pool);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // No memory for colour: the ink page goes, as the caller's context is used up.
    cairo_surface_destroy(surface);
    cairo_destroy(ink);
    throw std::bad_alloc();
  }
  cairo_t* cr = cairo_create(surface);
  cairo_surface_destroy(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_mask_surface(cr, ink_surface, 0, 0);
  cairo_matrix_t matrix;
  cairo_get_matrix(ink, &matrix);
  cairo_set_matrix(cr, &matrix);
  cairo_destroy(ink);
  return cr;
}

/// A surface of its own over the memory of `page`, for one thread to draw on.
cairo_surface_t* SurfaceOver(cairo_surface_t* page) {
  return cairo_image_surface_create_for_data(
      cairo_image_surface_get_data(page), cairo_image_surface_get_format(page),
      cairo_image_surface_get_width(page), cairo_image_surface_get_height(page),
      cairo_image_surface_get_stride(page));
}

/// Clips `cr` to rows `top` to `bottom` of its picture, in the picture's pixels.
void ClipToRows(cairo_t* cr, int top, int bottom) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, 0, top, cairo_image_surface_get_width(cairo_get_target(cr)), bottom - top);
  cairo_restore(cr);
  cairo_clip(cr);
}

/// One band of a page being drawn by several canvases at once: each draws on a surface of its
/// own over the page's memory, only within its rows, so that no two threads touch the same
/// bytes or the same cairo object. Turns to colour as ColourImagePage does, within the band.
class BandTarget : public PageOutput {
 public:
  BandTarget(cairo_surface_t* ink, cairo_surface_t* colour, double scale, int top, int bottom)
      : ink_(ink), colour_(colour), scale_(scale), top_(top), bottom_(bottom) {}
  cairo_t* BeginPage(const PageFrame&) override {
    cairo_surface_t* surface = SurfaceOver(ink_);
    cairo_t* cr = cairo_create(surface);
    cairo_surface_destroy(surface);
    cairo_scale(cr, scale_, scale_);
    return cr;
  }
  cairo_t* UseColour(cairo_t* ink) override {
    if (colour_ == nullptr) return ink;
    cairo_surface_t* ink_surface = cairo_get_target(ink);
    cairo_surface_flush(ink_surface);
    cairo_surface_t* surface = SurfaceOver(colour_);
    cairo_t* cr = cairo_create(surface);
    cairo_surface_destroy(surface);
    ClipToRows(cr, top_, bottom_);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_mask_surface(cr, ink_surface, 0, 0);
    cairo_reset_clip(cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(ink, &matrix);
    cairo_set_matrix(cr, &matrix);
    cairo_destroy(ink);
    return cr;
  }
  void EndPage(cairo_t* cr) override {
    cairo_surface_flush(cairo_get_target(cr));
    cairo_destroy(cr);
  }
  bool Close() override { return true; }

 private:
  cairo_surface_t* ink_;
  cairo_surface_t* colour_;
  double scale_;
  int top_;
  int bottom_;
};

/// Rows of a band at the least: fewer cost more in drawing each mark again than they gain.
constexpr int kLeastBandRows = 128;

/// Draws `record` at `dpi` as CairoCanvas does on NewImagePage (and ColourImagePage once colour
/// comes), in `bands` bands of rows at once on `pool`, and returns the picture: the same pixels
/// whatever the number of bands.
cairo_surface_t* DrawRecord(const PageRecord& record, bool grid, int dpi, int bands, TaskPool& pool,
                            const std::shared_ptr<PageMemoryPool>& memory, FontFaceSets& faces) {
  const double scale = dpi / 300.0;
  const int width = static_cast<int>(std::ceil(record.begin.paper_width * scale));
  const int height = static_cast<int>(std::ceil(record.begin.paper_height * scale));
  const auto page_surface = [&](cairo_format_t format) {
    cairo_surface_t* surface = NewPageSurface(format, width, height, memory);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      throw std::bad_alloc();  // no memory for the page
    }
    return surface;
  };
  const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> ink(
      page_surface(CAIRO_FORMAT_A8), cairo_surface_destroy);
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> colour(
      record.colour ? page_surface(CAIRO_FORMAT_ARGB32) : nullptr, cairo_surface_destroy);
  bands = std::clamp(height / kLeastBandRows, 1, std::max(bands, 1));
  const int rows = (height + bands - 1) / std::max(bands, 1);
  std::atomic<bool> out_of_memory{false};
  const auto draw_band = [&](int band) {
    const int top = band * rows;
    const int bottom = std::min(height, top + rows);
    try {
      BandTarget target(ink.get(), colour.get(), scale, top, bottom);
      CairoCanvas canvas(target, grid, &faces);
      if (bands > 1) canvas.SetBand(top, bottom);
      record.Replay(canvas);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
  };
  if (bands == 1) {
    draw_band(0);
  } else {
    pool.ForEach(bands, draw_band);
  }
  if (out_of_memory) throw std::bad_alloc();
  return colour != nullptr ? colour.release() : cairo_surface_reference(ink.get());
}

/// Bytes of raster and fills worth a band of their own.
constexpr size_t kBandMarkBytes = 256 << 10;
/// Characters on a page that is worth drawing in bands at the most: a band draws every mark
/// again (what falls outside is cut away), and needs glyphs of its own fonts, which cost more
/// than text saves.
constexpr size_t kMostBandedGlyphs = 16;

/// How many bands a page is worth drawing in, at the most.
int BandsFor(const PageRecord& record) {
  if (record.glyphs > kMostBandedGlyphs) return 1;
  return static_cast<int>(std::min<size_t>(1 + record.bytes / kBandMarkBytes, 1 << 10));
}

std::string NumberedName(const std::string& path, size_t page) {
  const std::filesystem::path p(path);
  std::filesystem::path numbered = p;
  numbered.replace_filename(p.stem().string() + "-" + std::to_string(page) +
                            p.extension().string());
  return numbered.string();
}

ssize_t WriteToPageFile(void* cookie, const char* data, size_t size) {
  if (const int error = static_cast<PageFile*>(cookie)->Write({data, size})) {
    errno = error;
    return 0;
  }
  return static_cast<ssize_t>(size);
}

/// A stream onto a new file of `open` that will become `path`, in `page_file`. Nothing when it
/// cannot be opened.
FILE* OpenPageFile(const PageFileOpener& open, const std::string& path,
                   std::unique_ptr<PageFile>& page_file, std::string& error) {
  std::string reason;
  page_file = open(path, reason);
  if (page_file == nullptr) {
    error = "cannot write " + path + ": " + reason;
    return nullptr;
  }
  FILE* file = fopencookie(page_file.get(), "wb", {nullptr, WriteToPageFile, nullptr, nullptr});
  if (file == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    page_file.reset();
  }
  return file;
}

/// Puts a complete file in place as `path`.
bool CommitPageFile(PageFile& page_file, const std::string& path, std::string& error) {
  if (const int failed = page_file.Commit()) {
    error = "cannot write " + path + ": " + std::strerror(failed);
    return false;
  }
  return true;
}

/// Closes a file written, reporting a failure to write it out.
bool CloseWritten(FILE* file, const std::string& path, std::string& error) {
  const bool failed = std::fflush(file) != 0 || std::ferror(file) != 0;
  const int saved = errno;
  if (std::fclose(file) != 0 || failed) {
    error = "cannot write " + path + ": " + std::strerror(failed ? saved : errno);
    return false;
  }
  return true;
}

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

std::string NumberedPageName(const std::string& path, size_t page) {
  return NumberedName(path, page);
}

cairo_surface_t* DrawPageRecord(const PageRecord& record, bool grid, int dpi, int bands,
                                TaskPool& pool, FontFaceSets& faces) {
  return DrawRecord(record, grid, dpi, bands, pool, nullptr, faces);
}

// ---- PNG ----

/// A page ended: its picture until encoded, then its bytes until written.
struct PngPages::Pending {
  ~Pending() {
    if (cr != nullptr) cairo_destroy(cr);
  }
  cairo_t* cr = nullptr;
  std::unique_ptr<PageRecord> record;  // until drawn
  bool grid = false;
  int bands = 0;  // of drawing on the shared threads; 0: drawn and encoded on one thread
  bool fresh_memory = false;  // the only page on the way: its memory comes from the system
  bool recorded = false;      // drawn from a record, on a worker
  std::shared_ptr<TaskPool::Task> encoded;  // null while the record waits
  std::string png;
  bool out_of_memory = false;
  std::string name;  // empty until known
};

PngPages::PngPages(std::string path, int dpi, PageFileOpener open, int threads)
    : path_(std::move(path)),
      dpi_(dpi),
      open_(std::move(open)),
      pool_(threads > 0 ? threads : TaskPool::DefaultThreads()),
      // One thread draws and encodes in turn on memory as fresh as the system gives; several
      // keep as many pages as can be on the way at once.
      memory_(pool_.threads() > 1 ? std::make_shared<PageMemoryPool>(pool_.threads() + 2)
                                  : nullptr) {}

PngPages::~PngPages() {
  // The encoding tasks use the pages and the pool: each ends before they go.
  for (const auto& page : pending_) {
    if (page->encoded != nullptr) pool_.Wait(page->encoded);
  }
}

cairo_t* PngPages::BeginPage(const PageFrame& frame) {
  // A further page: the one before is one of several, and its name is known.
  if (!pending_.empty() && pending_.back()->name.empty()) {
    pending_.back()->name = NumberedName(path_, pages_);
  }
  WriteReady(/*wait=*/false);
  // The first page is drawn while no other thread works: fresh memory costs it nothing more.
  return NewImagePage(frame, dpi_, pages_ > 0 ? memory_ : nullptr);
}

cairo_t* PngPages::UseColour(cairo_t* cr) { return ColourImagePage(cr, memory_); }

void PngPages::EndPage(cairo_t* cr) {
  ++pages_;
  auto page = std::make_unique<Pending>();
  page->cr = cr;
  Pending* encoding = page.get();
  pending_.push_back(std::move(page));
  try {
    encoding->encoded = pool_.Start([this, encoding] {
      try {
        EncodePagePng(cairo_get_target(encoding->cr), dpi_, pool_, encoding->png);
      } catch (const std::bad_alloc&) {
        encoding->out_of_memory = true;
        encoding->png.clear();
      }
      cairo_destroy(std::exchange(encoding->cr, nullptr));  // the picture's memory goes now
    });
  } catch (...) {
    pending_.pop_back();  // with its picture
    throw;
  }
  // Pages being encoded hold their pictures: as many as there are threads, no more.
  size_t encoding_now = 0;
  const auto busy = [this](Pending& pending) {
    return pending.encoded != nullptr && !pool_.Done(pending.encoded);
  };
  for (const auto& pending : pending_) encoding_now += busy(*pending) ? 1 : 0;
  for (const auto& pending : pending_) {
    if (encoding_now <= static_cast<size_t>(pool_.threads())) break;
    if (busy(*pending)) {
      WaitFor(*pending);
      --encoding_now;
    }
  }
}

void PngPages::EndRecordedPage(PageRecord record, bool grid) {
  // A further page: the one before is one of several, and its name is known.
  if (!pending_.empty() && pending_.back()->name.empty()) {
    pending_.back()->name = NumberedName(path_, pages_);
  }
  ++pages_;
  auto page = std::make_unique<Pending>();
  page->record = std::make_unique<PageRecord>(std::move(record));
  page->recorded = true;
  page->grid = grid;
  pending_.push_back(std::move(page));
  WriteReady(/*wait=*/false);
  StartWaiting();
  // Records wait while every thread has a page: as many as there are threads, no more.
  const auto waiting = [this] {
    size_t count = 0;
    for (const auto& pending : pending_) count += pending->encoded == nullptr ? 1 : 0;
    return count;
  };
  while (waiting() > static_cast<size_t>(pool_.threads())) {
    for (const auto& pending : pending_) {
      if (pending->encoded != nullptr && !pool_.Done(pending->encoded)) {
        WaitFor(*pending);
        break;
      }
    }
    WriteReady(/*wait=*/false);
    StartWaiting();
  }
}

void PngPages::StartWaiting() {
  int busy = 0;
  for (const auto& pending : pending_) {
    if (pending->encoded != nullptr) busy += pool_.Done(pending->encoded) ? 0 : 1;
  }
  for (const auto& pending : pending_) {
    if (pending->encoded != nullptr) continue;
    // The newest page waits for the next or for the end: only then is it known whether it
    // is one of many or the last, which the threads left idle may draw in bands.
    if (busy >= pool_.threads() || (!closing_ && pending == pending_.back())) return;
    ++busy;
    Pending* drawing = pending.get();
    // Once the stream has ended, a page that leaves most threads idle is drawn in bands and
    // encoded on them. Before, every thread is soon to have a page of its own: a thread that
    // waited for bands would take up another page meanwhile and hold both.
    drawing->fresh_memory = busy == 1 && pages_ == 1;
    if (closing_ && busy * 2 <= pool_.threads()) {
      drawing->bands = std::max(1, std::min(BandsFor(*drawing->record), pool_.threads() / busy));
    }
    drawing->encoded = pool_.Start([this, drawing] { DrawAndEncode(*drawing); });
  }
}

void PngPages::DrawAndEncode(Pending& page) {
  const bool share = page.bands > 0;
  TaskPool alone(1);
  TaskPool& pool = share ? pool_ : alone;
  try {
    // Cairo composites every glyph of every thread under one lock of its own: threads drawing
    // text at once mostly wait for one another, and the lock's hand-overs cost more than the
    // glyphs. Pages of text take turns at drawing; the other threads meanwhile encode.
    std::unique_lock<std::mutex> turn(text_mutex_, std::defer_lock);
    if (page.record->glyphs > kMostBandedGlyphs) turn.lock();
    cairo_surface_t* surface = DrawRecord(*page.record, page.grid, dpi_, std::max(page.bands, 1),
                                          pool, page.fresh_memory ? nullptr : memory_, faces_);
    if (turn.owns_lock()) turn.unlock();
    page.record.reset();
    const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> picture(
        surface, cairo_surface_destroy);  // its memory goes once encoded
    EncodePagePng(surface, dpi_, pool, page.png);
  } catch (const std::bad_alloc&) {
    page.out_of_memory = true;
    page.png.clear();
  }
  page.record.reset();
}

void PngPages::WaitFor(Pending& page) {
  // The caller waits for a recorded page itself rather than take up a page of its own
  // meanwhile: it starts the next pages as soon as threads are free.
  if (page.recorded) return pool_.WaitOnly(page.encoded);
  pool_.Wait(page.encoded);
}

void PngPages::WriteReady(bool wait) {
  while (!pending_.empty() && !pending_.front()->name.empty()) {
    Pending& page = *pending_.front();
    if (page.encoded == nullptr) {
      // Records start in page order: none before this one is on the way.
      if (!wait) return;
      StartWaiting();
    }
    if (!wait && !pool_.Done(page.encoded)) return;
    WaitFor(page);
    WritePage(page);
    pending_.pop_front();
    StartWaiting();
  }
}

void PngPages::WritePage(Pending& page) {
  std::string error;
  std::string reason;
  std::unique_ptr<PageFile> page_file = open_(page.name, reason);
  if (page_file == nullptr) {
    error = "cannot write " + page.name + ": " + reason;
  } else if (page.out_of_memory) {
    error = "cannot write " + path_ + ": not enough memory to encode the page";
  } else if (const int failed = page_file->Write(page.png)) {
    error = "cannot write " + path_ + ": " + std::strerror(failed);
  } else if (const int unfinished = page_file->Finish()) {
    error = "cannot write " + path_ + ": " + std::strerror(unfinished);
  } else {
    names_.push_back(page.name);
    written_.push_back(std::move(page_file));
  }
  std::string().swap(page.png);
  if (!error.empty() && error_.empty()) error_ = error;
}

bool PngPages::Close() {
  closing_ = true;
  if (!pending_.empty() && pending_.back()->name.empty()) {
    pending_.back()->name = pages_ == 1 ? path_ : NumberedName(path_, pages_);
  }
  WriteReady(/*wait=*/true);
  bool ok = error_.empty();
  for (size_t i = 0; ok && i < written_.size(); ++i) {
    ok = CommitPageFile(*written_[i], names_[i], error_);
    if (ok) files_.push_back(names_[i]);
  }
  written_.clear();  // what is not in place goes
  return ok;
}

// ---- PDF ----

PdfDocument::PdfDocument(std::string path, PageFileOpener open)
    : path_(std::move(path)), open_(std::move(open)) {}

PdfDocument::~PdfDocument() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
  if (file_ != nullptr) std::fclose(file_);
}

cairo_t* PdfDocument::BeginPage(const PageFrame& frame) {
  const double width = frame.paper_width * kPointsPerDot;
  const double height = frame.paper_height * kPointsPerDot;
  if (surface_ == nullptr) {
    file_ = OpenPageFile(open_, path_, page_file_, error_);
    // Without a file the pages are drawn on nothing; Close reports the error.
    surface_ = file_ != nullptr
                   ? cairo_pdf_surface_create_for_stream(WriteToFile, file_, width, height)
                   : cairo_pdf_surface_create_for_stream(nullptr, nullptr, width, height);
  } else {
    cairo_pdf_surface_set_size(surface_, width, height);
  }
  cairo_t* cr = cairo_create(surface_);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, kPointsPerDot, kPointsPerDot);
  return cr;
}

void PdfDocument::EndPage(cairo_t* cr) {
  cairo_show_page(cr);
  cairo_destroy(cr);
  ++pages_;
}

bool PdfDocument::Close() {
  if (surface_ == nullptr) return error_.empty();
  cairo_surface_finish(surface_);
  const cairo_status_t status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (file_ == nullptr) return false;
  FILE* file = std::exchange(file_, nullptr);
  const bool closed = CloseWritten(file, path_, error_);
  if (status != CAIRO_STATUS_SUCCESS || !closed) {
    if (status != CAIRO_STATUS_SUCCESS) {
      error_ = "cannot write " + path_ + ": " + cairo_status_to_string(status);
    }
    page_file_.reset();
    return false;
  }
  const bool committed = CommitPageFile(*page_file_, path_, error_);
  page_file_.reset();
  if (!committed) return false;
  files_.push_back(path_);
  return true;
}

// ---- Memory ----

cairo_t* MemoryPages::BeginPage(const PageFrame& frame) { return NewImagePage(frame, dpi_); }

cairo_t* MemoryPages::UseColour(cairo_t* cr) { return ColourImagePage(cr); }

void MemoryPages::EndPage(cairo_t* cr) {
  // The context goes whatever happens here, also when memory runs out.
  const std::unique_ptr<cairo_t, void (*)(cairo_t*)> context(cr, cairo_destroy);
  cairo_surface_t* surface = cairo_get_target(cr);
  cairo_surface_flush(surface);
  PixelPage page;
  page.width = cairo_image_surface_get_width(surface);
  page.height = cairo_image_surface_get_height(surface);
  const size_t count = static_cast<size_t>(page.width) * page.height;
  page.grey.resize(count);
  const bool colour = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  if (colour) page.rgb.resize(count);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < page.height; ++y) {
    const unsigned char* row = data + static_cast<size_t>(y) * stride;
    if (!colour) {
      // Grey is 255 less the ink: every bit reversed, eight pixels at a time.
      uint8_t* grey = page.grey.data() + static_cast<size_t>(y) * page.width;
      int x = 0;
      for (; x + 8 <= page.width; x += 8) {
        uint64_t ink;
        std::memcpy(&ink, row + x, 8);
        ink = ~ink;
        std::memcpy(grey + x, &ink, 8);
      }
      for (; x < page.width; ++x) grey[x] = static_cast<uint8_t>(255 - row[x]);
      continue;
    }
    for (int x = 0; x < page.width; ++x) {
      const size_t i = static_cast<size_t>(y) * page.width + x;
      const uint32_t p = OverWhite(reinterpret_cast<const uint32_t*>(row)[x]);
      page.rgb[i] = p;
      page.grey[i] =
          static_cast<uint8_t>((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3);
    }
  }
  if (each_page_ == nullptr) {
    pages_.push_back(std::move(page));
    return;
  }
  each_page_(page);
}

}  // namespace talven::render
