#include "render/page_output.h"

#include <cairo-pdf.h>
#include <sys/mman.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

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
};

const cairo_user_data_key_t kPageMemoryKey{};

void ReleasePageMemory(void* memory) {
  auto* page = static_cast<PageMemory*>(memory);
  munmap(page->data, page->size);
  delete page;
}

/// An image surface of `format` on page memory, all transparent (zero).
cairo_surface_t* NewPageSurface(cairo_format_t format, int width, int height) {
  const int stride = cairo_format_stride_for_width(format, width);
  const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
  void* data = size > 0
                   ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                   : MAP_FAILED;
  if (data == MAP_FAILED) return cairo_image_surface_create(format, width, height);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data),
                                                                 format, width, height, stride);
  cairo_surface_set_user_data(surface, &kPageMemoryKey, new PageMemory{data, size},
                              ReleasePageMemory);
  return surface;
}

/// An empty page at `dpi`, with a context scaled to dots. The surface holds only ink (alpha),
/// a quarter of what colour takes: a monochrome printer's page needs no more.
cairo_t* NewImagePage(const PageFrame& frame, int dpi) {
  const double scale = dpi / 300.0;
  cairo_surface_t* surface =
      NewPageSurface(CAIRO_FORMAT_A8, static_cast<int>(std::ceil(frame.paper_width * scale)),
                     static_cast<int>(std::ceil(frame.paper_height * scale)));
  cairo_t* cr = cairo_create(surface);
  cairo_surface_destroy(surface);  // the context holds the last reference
  cairo_scale(cr, scale, scale);
  return cr;
}

/// The same page in colour, its ink black. Transparent pixels are the white paper: a page of
/// colour costs memory only where something is drawn, as the ink page does.
cairo_t* ColourImagePage(cairo_t* ink) {
  cairo_surface_t* ink_surface = cairo_get_target(ink);
  if (cairo_image_surface_get_format(ink_surface) != CAIRO_FORMAT_A8) return ink;
  cairo_surface_flush(ink_surface);
  cairo_surface_t* surface =
      NewPageSurface(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(ink_surface),
                     cairo_image_surface_get_height(ink_surface));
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

// ---- PNG ----

PngPages::~PngPages() {
  if (ended_ != nullptr) cairo_destroy(ended_);
}

cairo_t* PngPages::BeginPage(const PageFrame& frame) {
  // A further page: the one before is one of several, and its name is known.
  if (ended_ != nullptr) WritePage(std::exchange(ended_, nullptr), NumberedName(path_, pages_));
  return NewImagePage(frame, dpi_);
}

cairo_t* PngPages::UseColour(cairo_t* cr) { return ColourImagePage(cr); }

void PngPages::EndPage(cairo_t* cr) {
  ended_ = cr;
  ++pages_;
}

void PngPages::WritePage(cairo_t* cr, const std::string& name) {
  std::unique_ptr<PageFile> page_file;
  std::string error;
  FILE* file = OpenPageFile(open_, name, page_file, error);
  if (file != nullptr) {
    const bool written = WritePagePng(cairo_get_target(cr), file, path_, dpi_, error);
    if (!CloseWritten(file, path_, error) || !written) {
      file = nullptr;
    } else if (const int failed = page_file->Finish()) {
      error = "cannot write " + path_ + ": " + std::strerror(failed);
      file = nullptr;
    } else {
      names_.push_back(name);
      written_.push_back(std::move(page_file));
    }
  }
  if (file == nullptr && error_.empty()) error_ = error;
  cairo_destroy(cr);
}

bool PngPages::Close() {
  if (ended_ != nullptr) {
    WritePage(std::exchange(ended_, nullptr), pages_ == 1 ? path_ : NumberedName(path_, pages_));
  }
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
    for (int x = 0; x < page.width; ++x) {
      const size_t i = static_cast<size_t>(y) * page.width + x;
      if (!colour) {
        page.grey[i] = static_cast<uint8_t>(255 - row[x]);
        continue;
      }
      const uint32_t p = OverWhite(reinterpret_cast<const uint32_t*>(row)[x]);
      page.rgb[i] = p;
      page.grey[i] =
          static_cast<uint8_t>((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3);
    }
  }
  pages_.push_back(std::move(page));
  cairo_destroy(cr);
}

}  // namespace talven::render
