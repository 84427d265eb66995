#include "render/page_pictures.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "render/cairo_canvas.h"
#include "render/page_output.h"

namespace talven::render {
namespace {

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

PageMemoryPool::~PageMemoryPool() {
  for (const auto& [data, size] : kept_) munmap(data, size);
}

void* PageMemoryPool::Take(size_t size) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < kept_.size(); ++i) {
      if (kept_[i].second != size) continue;
      void* data = kept_[i].first;
      kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
      return data;
    }
  }
  return mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1,
              0);
}

void PageMemoryPool::Give(void* data, size_t size) {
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

/// Bytes of raster and fills worth a band of their own.
constexpr size_t kBandMarkBytes = 256 << 10;

}  // namespace

cairo_t* NewImagePage(const PageFrame& frame, int dpi,
                      const std::shared_ptr<PageMemoryPool>& pool) {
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

cairo_t* ColourImagePage(cairo_t* ink, const std::shared_ptr<PageMemoryPool>& pool) {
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

cairo_surface_t* DrawPageRecord(const PageRecord& record, bool grid, int dpi, int bands,
                                TaskPool& pool, FontFaceSets& faces,
                                const std::shared_ptr<PageMemoryPool>& memory) {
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

int BandsFor(const PageRecord& record) {
  if (record.glyphs > kMostBandedGlyphs) return 1;
  return static_cast<int>(std::min<size_t>(1 + record.bytes / kBandMarkBytes, 1 << 10));
}

size_t PictureBytes(const PageRecord& record, int dpi) {
  const double scale = dpi / 300.0;
  const int width = static_cast<int>(std::ceil(record.begin.paper_width * scale));
  const auto height = static_cast<size_t>(std::ceil(record.begin.paper_height * scale));
  const size_t ink =
      static_cast<size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_A8, width)) * height;
  return record.colour ? ink * 5 : ink;
}

}  // namespace talven::render
