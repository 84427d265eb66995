#pragma once

#include <cairo.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "render/canvas.h"
#include "render/page_file.h"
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

/// One PNG per page at `dpi`: OUTPUT itself for a single page, OUTPUT with "-1", "-2" ... before
/// its suffix for several, each a file of `open`. A page is written once the next one begins or
/// the output closes (when its name is known), and all are put in place at Close.
class PngPages : public PageOutput {
 public:
  PngPages(std::string path, int dpi, PageFileOpener open)
      : path_(std::move(path)), dpi_(dpi), open_(std::move(open)) {}
  ~PngPages() override;
  cairo_t* BeginPage(const PageFrame& frame) override;
  void EndPage(cairo_t* cr) override;
  cairo_t* UseColour(cairo_t* cr) override;
  bool Close() override;

 private:
  void WritePage(cairo_t* cr, const std::string& name);

  std::string path_;
  int dpi_;
  PageFileOpener open_;
  cairo_t* ended_ = nullptr;  // the last page ended, not yet written
  int pages_ = 0;
  std::vector<std::string> names_;  // of the pages written, each with its file
  std::vector<std::unique_ptr<PageFile>> written_;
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

/// Pages kept in memory at `dpi`.
class MemoryPages : public PageOutput {
 public:
  explicit MemoryPages(int dpi = 300) : dpi_(dpi) {}
  cairo_t* BeginPage(const PageFrame& frame) override;
  void EndPage(cairo_t* cr) override;
  cairo_t* UseColour(cairo_t* cr) override;
  bool Close() override { return true; }
  const std::vector<PixelPage>& pages() const { return pages_; }

 private:
  int dpi_;
  std::vector<PixelPage> pages_;
};

}  // namespace talven::render
