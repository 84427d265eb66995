#pragma once

#include <cairo.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "render/canvas.h"
#include "render/font_faces.h"
#include "render/page_file.h"
#include "render/page_record.h"
#include "render/pixel_page.h"
#include "render/task_pool.h"

namespace talven::render {

class PageMemoryPool;

/// Where drawn pages go. BeginPage hands out a cairo context whose user unit is one dot
/// (1/300 inch) from the paper's top left corner; EndPage takes it back.
class PageOutput {
 public:
  PageOutput() = default;
  PageOutput(const PageOutput&) = delete;
  PageOutput& operator=(const PageOutput&) = delete;
  virtual ~PageOutput() = default;
  virtual cairo_t* BeginPage(const PageFrame& frame) = 0;
  virtual void EndPage(cairo_t* cr) = 0;
  /// Makes the page a colour page, once colour is to be drawn on it, and returns the context to
  /// draw on from then on (with the same transformation; `cr` is used up). Image pages start as
  /// ink only, which a black-and-white page needs no more than; others are always in colour.
  virtual cairo_t* UseColour(cairo_t* cr) { return cr; }
  /// Whether the output draws pages itself from their records (EndRecordedPage), in place of
  /// handing out contexts to draw on.
  virtual bool TakesRecords() const { return false; }
  /// Takes a page that a canvas recorded, to draw it as a CairoCanvas made with `grid` would.
  virtual void EndRecordedPage(PageRecord /*record*/, bool /*grid*/) {}
  /// Completes the output; false (with error()) when anything could not be written. Files
  /// appear under their final names only here, so a failed run leaves none half written.
  virtual bool Close() = 0;
  /// Names of the files written, in page order.
  const std::vector<std::string>& files() const { return files_; }
  const std::string& error() const { return error_; }

 protected:
  std::vector<std::string> files_;
  std::string error_;
};

/// The name of page `page` (from 1) of PNG pages to `path` when there are several: "out-2.png".
std::string NumberedPageName(const std::string& path, size_t page);

/// Draws `record` at `dpi` as a CairoCanvas made with `grid` draws it on an image page, in up
/// to `bands` bands of rows at once on `pool`, each band by a canvas of its own (with faces of
/// `faces`) on its rows of the one picture, and returns the picture: ink (A8), or colour
/// (ARGB32) when the page has colour. The pixels are the same whatever the number of bands.
/// Throws std::bad_alloc when memory runs out.
cairo_surface_t* DrawPageRecord(const PageRecord& record, bool grid, int dpi, int bands,
                                TaskPool& pool, FontFaceSets& faces);

/// One PNG per page at `dpi`: OUTPUT itself for a single page, OUTPUT with "-1", "-2" ... before
/// its suffix for several, each a file of `open`. Pages come as records, each drawn and encoded
/// on a pool of `threads` threads (0: one per processor) while the next are interpreted, at most
/// `threads` pages at once and as many records waiting; a page drawn while threads are idle is
/// drawn in bands at once. (Pages drawn on contexts of BeginPage are encoded the same way.) The
/// files are written in page order, each once its name is known (when the next page comes or
/// the output closes), with the same bytes whatever the number of threads, and all are put in
/// place at Close.
class PngPages : public PageOutput {
 public:
  PngPages(std::string path, int dpi, PageFileOpener open, int threads = 0);
  ~PngPages() override;
  cairo_t* BeginPage(const PageFrame& frame) override;
  void EndPage(cairo_t* cr) override;
  cairo_t* UseColour(cairo_t* cr) override;
  bool TakesRecords() const override { return true; }
  void EndRecordedPage(PageRecord record, bool grid) override;
  bool Close() override;

 private:
  struct Pending;
  /// Writes the pages at the front that are encoded and named; with `wait`, waits for each.
  void WriteReady(bool wait);
  void WritePage(Pending& page);
  /// Starts drawing the waiting records, in page order, while fewer than `threads` pages are
  /// being drawn or encoded.
  void StartWaiting();
  /// Draws a recorded page and encodes it (on the pool).
  void DrawAndEncode(Pending& page);
  /// Waits until a page that was started is drawn and encoded.
  void WaitFor(Pending& page);

  std::string path_;
  int dpi_;
  PageFileOpener open_;
  // What the pool's tasks use to the end of each: they go after the pool, which ends them.
  std::mutex text_mutex_;  // held by a page drawing its text
  FontFaceSets faces_;     // of the canvases that draw the records
  TaskPool pool_;
  std::shared_ptr<PageMemoryPool> memory_;  // null: each page's memory is fresh
  int pages_ = 0;
  std::deque<std::unique_ptr<Pending>> pending_;  // ended, not yet written, in page order
  std::vector<std::string> names_;                // of the pages written, each with its file
  std::vector<std::unique_ptr<PageFile>> written_;
  bool closing_ = false;  // no further page comes
};

/// All pages in one PDF file, a file of `open`.
class PdfDocument : public PageOutput {
 public:
  PdfDocument(std::string path, PageFileOpener open);
  ~PdfDocument() override;
  cairo_t* BeginPage(const PageFrame& frame) override;
  void EndPage(cairo_t* cr) override;
  bool Close() override;

 private:
  std::string path_;
  PageFileOpener open_;
  std::unique_ptr<PageFile> page_file_;
  FILE* file_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
  int pages_ = 0;
};

/// Pages kept in memory at `dpi`, or handed one by one to `each_page` as each ends (then
/// none is kept).
class MemoryPages : public PageOutput {
 public:
  explicit MemoryPages(int dpi = 300, std::function<void(PixelPage&)> each_page = nullptr)
      : dpi_(dpi), each_page_(std::move(each_page)) {}
  cairo_t* BeginPage(const PageFrame& frame) override;
  void EndPage(cairo_t* cr) override;
  cairo_t* UseColour(cairo_t* cr) override;
  bool Close() override { return true; }
  const std::vector<PixelPage>& pages() const { return pages_; }

 private:
  int dpi_;
  std::function<void(PixelPage&)> each_page_;
  std::vector<PixelPage> pages_;
};

}  // namespace talven::render
