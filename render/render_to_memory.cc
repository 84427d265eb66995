/*
 * Turns a printer stream into PDF bytes, pixel pages, a PWG raster document or a bare summary.
 * Each entry point makes its own PageOutput and passes it to Draw, which runs the same interpreter
 * and canvas over the stream, so page breaks and summary do not depend on the output format. Where
 * an output has something to finish, Close must follow Draw and come before the result is read.
 */
#include "render/render_to_memory.h"

#include <new>

#include "render/cairo_canvas.h"
#include "render/page_output.h"
#include "render/pcl_interpreter.h"
#include "render/pwg_pages.h"

namespace talven::render {
namespace {

// cairo delivers the document in pieces, so each is appended to the string behind `closure`, by
// length because the data may hold zero bytes.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

/// All pages in one PDF document in memory, complete once Close() returned true.
class PdfInMemory : public PageOutput {
 public:
  // Still holds a surface when Close was not reached, as when drawing throws. Destroying it may
  // write last bytes, which is possible because bytes_ outlives this body.
  ~PdfInMemory() override {
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
  }

  cairo_t* BeginPage(const PageFrame& frame) override {
    return BeginPdfPage(frame, &surface_, AppendToString, &bytes_);
  }

  void EndPage(cairo_t* cr) override {
    cairo_show_page(cr);
    cairo_destroy(cr);
  }

  // Finishing the surface writes the rest of the document into bytes_, and the status must be read
  // before the surface is destroyed. Without any page there is no surface, and the result is an
  // empty success. After a failure bytes_ is emptied, so no partial document gets out.
  bool Close() override {
    if (surface_ == nullptr) return true;
    cairo_surface_finish(surface_);
    const cairo_status_t status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (status == CAIRO_STATUS_SUCCESS) return true;
    error_ = std::string("the PDF could not be made: ") + cairo_status_to_string(status);
    bytes_.clear();
    return false;
  }

  std::string& bytes() { return bytes_; }

 private:
  cairo_surface_t* surface_ = nullptr;
  std::string bytes_;
};

/// Pages that are recorded and let go: the interpreter's summary, without a dot drawn.
class NoPages : public PageOutput {
 public:
  cairo_t* BeginPage(const PageFrame&) override { return nullptr; }
  void EndPage(cairo_t*) override {}
  bool TakesRecords() const override { return true; }
  void EndRecordedPage(PageRecord, bool) override {}
  bool Close() override { return true; }
};

// Replaces both summary fields once Run has returned; closing the output is left to the caller.
void Draw(std::string_view stream, const Paper& paper, const FontMap& fonts, PageOutput& output,
          RenderSummary* summary) {
  CairoCanvas canvas(output, /*grid=*/false);
  PclInterpreter interpreter(canvas, paper, fonts);
  interpreter.Run(stream);
  summary->pages = interpreter.pages();
  summary->unknown_font_ids = interpreter.unknown_font_ids();
}

}  // namespace

std::string RenderPdf(std::string_view stream, const Paper& paper, const FontMap& fonts,
                      RenderSummary* summary) {
  PdfInMemory output;
  Draw(stream, paper, fonts, output, summary);
  output.Close();
  // bytes() returns a reference, so without the move the whole document would be copied.
  return std::move(output.bytes());
}

std::vector<PixelPage> RenderGrey(std::string_view stream, const Paper& paper, const FontMap& fonts,
                                  int dpi, RenderSummary* summary) {
  MemoryPages output(dpi);
  Draw(stream, paper, fonts, output, summary);
  output.Close();
  return output.pages();
}

bool RenderGreyPages(std::string_view stream, const Paper& paper, const FontMap& fonts, int dpi,
                     RenderSummary* summary, const std::function<bool(const PixelPage&)>& page,
                     std::string* error) {
  bool refused = false;
  try {
    // `refused` latches: if the second of three pages is refused, the third still arrives here but
    // is not passed on, and the function returns false after the stream has run out.
    MemoryPages output(dpi, [&](PixelPage& drawn) {
      if (!refused) refused = !page(drawn);
    });
    Draw(stream, paper, fonts, output, summary);
    output.Close();
  } catch (const std::bad_alloc&) {
    *error = "there was not enough memory to draw the pages";
    return false;
  }
  if (refused) {
    *error = "there was not enough memory to keep the pages drawn";
    return false;
  }
  return true;
}

bool RenderPwgRaster(std::string_view stream, const Paper& paper, const FontMap& fonts,
                     const PwgPageKind& kind, int threads, size_t picture_budget, PwgOutput& out,
                     RenderSummary* summary, std::string* error) {
  try {
    PwgPages output(kind, out, threads, picture_budget);
    Draw(stream, paper, fonts, output, summary);
    // The error text is copied inside the try block, because `output` is gone after it.
    if (output.Close()) return true;
    *error = output.error();
  } catch (const std::bad_alloc&) {
    *error = "there was not enough memory to draw the pages";
  }
  return false;
}

void Summarise(std::string_view stream, const Paper& paper, const FontMap& fonts,
               RenderSummary* summary) {
  NoPages output;
  Draw(stream, paper, fonts, output, summary);
}

}  // namespace talven::render
