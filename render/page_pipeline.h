#pragma once

#include <cairo.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "render/canvas.h"
#include "render/font_faces.h"
#include "render/page_pictures.h"
#include "render/page_record.h"
#include "render/task_pool.h"

namespace talven::render {

/// The pages of a stream drawn and encoded on a pool of threads and handed on in page order, for
/// an output that keeps each page as bytes of a format of its own (PNG files, a PWG raster job).
/// Pages come as records, each drawn and encoded by one task while the next are interpreted: at
/// most a page per thread at once, and as many records waiting. Once the stream has ended, a page
/// that leaves threads idle (the last, or the only one) is drawn in bands and encoded on them.
/// (Pages drawn on contexts of BeginPage are encoded the same way.) Each page is handed on once
/// encoded and once the next page has come or the stream has ended, with the same bytes whatever
/// the number of threads.
class PagePipeline {
 public:
  /// Encodes a drawn picture (A8 ink, or ARGB32 colour, transparent where the paper shows) into
  /// `bytes`, on a task of the pool, running tasks of its own on `pool` if it likes. May throw
  /// std::bad_alloc: the page is then handed on as one that memory ran out for.
  using Encoder = std::function<void(cairo_surface_t* picture, TaskPool& pool, std::string& bytes)>;
  /// Takes page `number` (from 1) on the thread that gives the pages: `only` when the stream
  /// ended with it as its one page; `bytes` is empty when `out_of_memory`.
  using Taker =
      std::function<void(size_t number, bool only, std::string& bytes, bool out_of_memory)>;

  /// Pages drawn at `dpi` on `threads` threads (0: one per processor). With a `picture_budget`,
  /// the pages being drawn or encoded at once hold at most that many bytes of pictures, though
  /// always one page; 0: a page per thread.
  PagePipeline(int dpi, int threads, size_t picture_budget, Encoder encode, Taker take);
  /// Waits for the pages on the way, and hands on none.
  ~PagePipeline();
  PagePipeline(const PagePipeline&) = delete;
  PagePipeline& operator=(const PagePipeline&) = delete;

  cairo_t* BeginPage(const PageFrame& frame);
  void EndPage(cairo_t* cr);
  cairo_t* UseColour(cairo_t* cr);
  void EndRecordedPage(PageRecord record, bool grid);
  /// No further page comes: hands on every page left, in order.
  void Finish();

 private:
  struct Pending;
  /// Hands on the pages at the front that are encoded and followed; with `wait`, waits for each.
  void HandOnReady(bool wait);
  /// Starts drawing the waiting records, in page order, while fewer than `threads` pages (and
  /// fewer bytes of pictures than the budget) are being drawn or encoded.
  void StartWaiting();
  /// Draws a recorded page and encodes it (on the pool).
  void DrawAndEncode(Pending& page);
  /// Waits until a page that was started is drawn and encoded.
  void WaitFor(Pending& page);

  int dpi_;
  size_t picture_budget_;
  Encoder encode_;
  Taker take_;
  // What the pool's tasks use to the end of each: they go after the pool, which ends them.
  std::mutex text_mutex_;  // held by a page drawing its text
  FontFaceSets faces_;     // of the canvases that draw the records
  TaskPool pool_;
  std::shared_ptr<PageMemoryPool> memory_;        // null: each page's memory is fresh
  size_t pages_ = 0;                              // pages ended
  size_t handed_ = 0;                             // pages handed on
  std::deque<std::unique_ptr<Pending>> pending_;  // ended, not yet handed on, in page order
  bool closing_ = false;                          // no further page comes
};

}  // namespace talven::render
