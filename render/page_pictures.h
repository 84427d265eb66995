#pragma once

// The pictures that image pages are drawn on: memory for them, a context to draw a page on, the
// turn to colour, and a recorded page drawn in bands of rows at once.

#include <cairo.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "render/canvas.h"
#include "render/font_faces.h"
#include "render/page_record.h"
#include "render/task_pool.h"

namespace talven::render {

/// Page memory used again: in a process of several threads, fresh memory first read and then
/// written costs a fault that stops every processor running one of them, which drawing does all
/// over a page (blending reads what is below), and so does giving it back. A page given back is
/// cleared (by the thread that gives it) and kept for the next, up to `most` pages.
class PageMemoryPool {
 public:
  explicit PageMemoryPool(size_t most) : most_(most) {}
  ~PageMemoryPool();
  PageMemoryPool(const PageMemoryPool&) = delete;
  PageMemoryPool& operator=(const PageMemoryPool&) = delete;
  /// Memory of `size` bytes, all zero; MAP_FAILED when there is none.
  void* Take(size_t size);
  void Give(void* data, size_t size);

 private:
  const size_t most_;
  std::mutex mutex_;
  std::vector<std::pair<void*, size_t>> kept_;
};

/// An empty page at `dpi`, with a context scaled to dots. The surface holds only ink (alpha),
/// a quarter of what colour takes: a monochrome printer's page needs no more. Its memory comes
/// from `pool` when given, else fresh from the system. Throws std::bad_alloc when there is none.
cairo_t* NewImagePage(const PageFrame& frame, int dpi,
                      const std::shared_ptr<PageMemoryPool>& pool = nullptr);

/// The same page in colour, its ink black; `ink` is used up. Transparent pixels are the white
/// paper: a page of colour costs memory only where something is drawn, as the ink page does.
cairo_t* ColourImagePage(cairo_t* ink, const std::shared_ptr<PageMemoryPool>& pool = nullptr);

/// Draws `record` at `dpi` as a CairoCanvas made with `grid` draws it on an image page, in up
/// to `bands` bands of rows at once on `pool`, each band by a canvas of its own (with faces of
/// `faces`) on its rows of the one picture, and returns the picture: ink (A8), or colour
/// (ARGB32) when the page has colour, on memory of `memory` when given. The pixels are the same
/// whatever the number of bands. Throws std::bad_alloc when memory runs out.
cairo_surface_t* DrawPageRecord(const PageRecord& record, bool grid, int dpi, int bands,
                                TaskPool& pool, FontFaceSets& faces,
                                const std::shared_ptr<PageMemoryPool>& memory = nullptr);

/// Characters on a page that is worth drawing in bands at the most: a band draws every mark
/// again (what falls outside is cut away), and needs glyphs of its own fonts, which cost more
/// than text saves.
inline constexpr size_t kMostBandedGlyphs = 16;

/// How many bands a page is worth drawing in, at the most.
int BandsFor(const PageRecord& record);

/// The bytes of the pictures that drawing `record` at `dpi` takes: its ink, and its colour when
/// it has colour.
size_t PictureBytes(const PageRecord& record, int dpi);

}  // namespace talven::render
