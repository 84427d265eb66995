#pragma once

#include <cairo.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/canvas.h"
#include "render/page_file.h"
#include "render/page_pipeline.h"
#include "render/page_record.h"
#include "render/pixel_page.h"

namespace talven::render {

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

/// An output whose pages are drawn and encoded on a PagePipeline, each page as bytes of the
/// output's own format, handed to it in page order.
class PipelinedPages : public PageOutput {
 public:
  cairo_t* BeginPage(const PageFrame& frame) override { return pipeline_.BeginPage(frame); }
  void EndPage(cairo_t* cr) override { pipeline_.EndPage(cr); }
  cairo_t* UseColour(cairo_t* cr) override { return pipeline_.UseColour(cr); }
  bool TakesRecords() const override { return true; }
  void EndRecordedPage(PageRecord record, bool grid) override {
    pipeline_.EndRecordedPage(std::move(record), grid);
  }

 protected:
  /// The pipeline's tasks run only `encode`, and `take` runs on the caller's thread, so that a
  /// derived output's members may go before the pipeline, which waits for its tasks.
  PipelinedPages(int dpi, int threads, size_t picture_budget, PagePipeline::Encoder encode,
                 PagePipeline::Taker take)
      : pipeline_(dpi, threads, picture_budget, std::move(encode), std::move(take)) {}
  /// Hands on every page left, in order: for Close.
  void FinishPages() { pipeline_.Finish(); }

 private:
  PagePipeline pipeline_;
};

/// One PNG per page at `dpi`: OUTPUT itself for a single page, OUTPUT with "-1", "-2" ... before
/// its suffix for several, each a file of `open`. The pages are drawn and encoded on a pipeline
/// of `threads` threads (0: one per processor), with the same bytes whatever the number. The
/// files are written in page order, each once its name is known (when the next page comes or
/// the output closes), and all are put in place at Close.
class PngPages : public PipelinedPages {
 public:
  PngPages(std::string path, int dpi, PageFileOpener open, int threads = 0);
  bool Close() override;

 private:
  void WritePage(const std::string& name, const std::string& png, bool out_of_memory);

  std::string path_;
  PageFileOpener open_;
  std::vector<std::string> names_;  // of the pages written, each with its file
  std::vector<std::unique_ptr<PageFile>> written_;
};

/// Starts a page of `frame`'s paper in the PDF document `*surface`, which the first page makes,
/// writing to `write` with `closure` (nothing for a document drawn on nothing), and returns a
/// context in dots. The page starts painted white: besides being the paper, that keeps cairo's
/// account of where the page is drawn one rectangle, which it would otherwise join every mark's
/// bounds into, at a cost that grows with the square of the marks.
cairo_t* BeginPdfPage(const PageFrame& frame, cairo_surface_t** surface, cairo_write_func_t write,
                      void* closure);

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
