/*
 * Turns drawn pages into PNG files, one PDF document or pixel arrays in memory. PNG pages arrive
 * already encoded from the pipeline and are written at once, while PDF bytes flow from cairo
 * through a stdio stream into a PageFile. Both kinds of file get their final names only in Close,
 * after the writing has succeeded. Failures along the way are kept in error_, so a caller must
 * call Close to learn the outcome.
 */
#include "render/page_output.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <utility>

#include "render/page_pictures.h"
#include "render/png_writer.h"

namespace talven::render {
namespace {

constexpr double kPointsPerDot = 72.0 / 300.0;

// Only the last extension moves behind the number: page 2 of "out/a.b.png" is "out/a.b-2.png".
std::string NumberedName(const std::string& path, size_t page) {
  const std::filesystem::path p(path);
  std::filesystem::path numbered = p;
  numbered.replace_filename(p.stem().string() + "-" + std::to_string(page) +
                            p.extension().string());
  return numbered.string();
}

// The write hook of the stdio stream, with the PageFile as its cookie. Returning 0 marks the
// stream as failed, and errno carries the reason to whoever reports it.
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
  // There is no close hook, so fclose flushes into the PageFile but leaves it alive for its owner
  // to commit or drop. The PageFile must outlive the stream.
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
  // ferror also catches a write that failed earlier, when this last flush has nothing left to do.
  const bool failed = std::fflush(file) != 0 || std::ferror(file) != 0;
  // Saved because fclose, which must run even after a failure, can overwrite errno.
  const int saved = errno;
  if (std::fclose(file) != 0 || failed) {
    error = "cannot write " + path + ": " + std::strerror(failed ? saved : errno);
    return false;
  }
  return true;
}

// A short write becomes a cairo error that stays on the surface until PdfDocument::Close reads its
// status.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

std::string NumberedPageName(const std::string& path, size_t page) {
  return NumberedName(path, page);
}

// ---- PNG ----

PngPages::PngPages(std::string path, int dpi, PageFileOpener open, int threads)
    : PipelinedPages(
          dpi, threads, /*picture_budget=*/0,
          [dpi](cairo_surface_t* picture, TaskPool& pool, std::string& png) {
            // Runs on the pipeline's tasks, so it captures the resolution by value and touches no
            // member of this object.
            EncodePagePng(picture, dpi, pool, png);
          },
          [this](size_t number, bool only, std::string& png, bool out_of_memory) {
            // path_ and open_ are initialised after the base class, so this may run only once
            // pages come in, not during construction.
            WritePage(only ? path_ : NumberedName(path_, number), png, out_of_memory);
          }),
      path_(std::move(path)),
      open_(std::move(open)) {}

// Writes one encoded page without putting it in place. A page that succeeds adds to names_ and
// written_ together, which keeps their indexes paired for Close.
void PngPages::WritePage(const std::string& name, const std::string& png, bool out_of_memory) {
  std::string error;
  std::string reason;
  std::unique_ptr<PageFile> page_file = open_(name, reason);
  if (page_file == nullptr) {
    error = "cannot write " + name + ": " + reason;
  } else if (out_of_memory) {
    error = "cannot write " + path_ + ": not enough memory to encode the page";
  } else if (const int failed = page_file->Write(png)) {
    error = "cannot write " + path_ + ": " + std::strerror(failed);
  } else if (const int unfinished = page_file->Finish()) {
    error = "cannot write " + path_ + ": " + std::strerror(unfinished);
  } else {
    names_.push_back(name);
    written_.push_back(std::move(page_file));
  }
  // The first failure is the one reported; later pages do not replace it.
  if (!error.empty() && error_.empty()) error_ = error;
}

// One failed page keeps all of them from being put in place. If a commit itself fails, say the
// second of three, the first file stays and is listed in files_, and the other two are dropped.
bool PngPages::Close() {
  FinishPages();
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

// Destroying an unfinished surface makes cairo write out its remaining bytes, so the stream must
// still be open then. The stream in turn flushes into page_file_, which as a member outlives this
// body and is then dropped uncommitted.
PdfDocument::~PdfDocument() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
  if (file_ != nullptr) std::fclose(file_);
}

cairo_t* BeginPdfPage(const PageFrame& frame, cairo_surface_t** surface, cairo_write_func_t write,
                      void* closure) {
  // Cairo measures PDF pages in points: 3300 dots of height become 3300 * 0.24 = 792.
  const double width = frame.paper_width * kPointsPerDot;
  const double height = frame.paper_height * kPointsPerDot;
  if (*surface == nullptr) {
    *surface = cairo_pdf_surface_create_for_stream(write, closure, width, height);
  } else {
    // Applies to the page about to start, so it has to come before anything is drawn on it.
    cairo_pdf_surface_set_size(*surface, width, height);
  }
  cairo_t* cr = cairo_create(*surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, kPointsPerDot, kPointsPerDot);
  return cr;
}

cairo_t* PdfDocument::BeginPage(const PageFrame& frame) {
  if (surface_ == nullptr) {
    file_ = OpenPageFile(open_, path_, page_file_, error_);
    // Without a file the pages are drawn on nothing; Close reports the error.
    return BeginPdfPage(frame, &surface_, file_ != nullptr ? WriteToFile : nullptr, file_);
  }
  // The surface took its write function when it was made, so later pages pass none.
  return BeginPdfPage(frame, &surface_, nullptr, nullptr);
}

void PdfDocument::EndPage(cairo_t* cr) {
  cairo_show_page(cr);
  cairo_destroy(cr);
  ++pages_;
}

// Finishes the document, closes the stream and commits the file, in that order, since each step
// pushes its last bytes into the next. With no page begun there is no file to write, and that
// counts as success.
bool PdfDocument::Close() {
  if (surface_ == nullptr) return error_.empty();
  cairo_surface_finish(surface_);
  // Read after the finish, which can itself fail to write, and before the surface is released.
  const cairo_status_t status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  // The file could not be opened at the first page, and error_ already says why.
  if (file_ == nullptr) return false;
  // Clearing file_ keeps the destructor from closing the stream a second time.
  FILE* file = std::exchange(file_, nullptr);
  const bool closed = CloseWritten(file, path_, error_);
  if (status != CAIRO_STATUS_SUCCESS || !closed) {
    if (status != CAIRO_STATUS_SUCCESS) {
      // Cairo's status takes the place of any message from closing the stream.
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
  // The context holds the surface these pixels belong to, so it must live until they have been
  // copied.
  const PagePixels pixels = PixelsOf(cairo_get_target(cr));
  PixelPage page;
  page.width = pixels.width;
  page.height = pixels.height;
  const size_t count = static_cast<size_t>(page.width) * page.height;
  page.grey.resize(count);
  // An ink-only page leaves rgb empty; a colour page fills both arrays, at the same indexes.
  if (pixels.colour) page.rgb.resize(count);
  for (int y = 0; y < page.height; ++y) {
    const unsigned char* row = pixels.Row(y);
    GreyOfRow(row, page.width, pixels.colour,
              page.grey.data() + static_cast<size_t>(y) * page.width);
    if (!pixels.colour) continue;
    for (int x = 0; x < page.width; ++x) {
      // Rows are packed without padding: in a page 2550 wide, x = 5 of row 2 is at 2 * 2550 + 5 =
      // 5105.
      page.rgb[static_cast<size_t>(y) * page.width + x] =
          OverWhite(reinterpret_cast<const uint32_t*>(row)[x]);
    }
  }
  if (each_page_ == nullptr) {
    pages_.push_back(std::move(page));
    return;
  }
  // The page is a local, gone after this call, so the callback must move or copy what it wants to
  // keep.
  each_page_(page);
}

}  // namespace talven::render
