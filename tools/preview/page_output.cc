#include "page_output.h"

#include <cairo-pdf.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace talven::preview {
namespace {

constexpr double kPointsPerDot = 72.0 / 300.0;

/// A white image surface for a page at `dpi`, with a context scaled to dots.
cairo_t* NewImagePage(const PageFrame& frame, int dpi) {
  const double scale = dpi / 300.0;
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(frame.paper_width * scale)),
      static_cast<int>(std::ceil(frame.paper_height * scale)));
  cairo_t* cr = cairo_create(surface);
  cairo_surface_destroy(surface);  // the context holds the last reference
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  return cr;
}

std::string NumberedName(const std::string& path, size_t page) {
  const std::filesystem::path p(path);
  std::filesystem::path numbered = p;
  numbered.replace_filename(p.stem().string() + "-" + std::to_string(page) +
                            p.extension().string());
  return numbered.string();
}

bool RenameInto(const std::string& from, const std::string& to, std::string& error) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (!ec) return true;
  error = "cannot write " + to + ": " + ec.message();
  return false;
}

}  // namespace

// ---- PNG ----

PngPages::~PngPages() {
  if (closed_) return;
  for (const std::string& name : temporaries_) std::remove(name.c_str());
}

std::string PngPages::TemporaryName(size_t page) const {
  return path_ + "." + std::to_string(page) + ".tmp";
}

cairo_t* PngPages::BeginPage(const PageFrame& frame) { return NewImagePage(frame, dpi_); }

void PngPages::EndPage(cairo_t* cr) {
  const std::string name = TemporaryName(temporaries_.size() + 1);
  temporaries_.push_back(name);
  const cairo_status_t status = cairo_surface_write_to_png(cairo_get_target(cr), name.c_str());
  if (status != CAIRO_STATUS_SUCCESS && error_.empty()) {
    error_ = "cannot write " + name + ": " + cairo_status_to_string(status);
  }
  cairo_destroy(cr);
}

bool PngPages::Close() {
  closed_ = true;
  bool ok = error_.empty();
  for (size_t i = 0; i < temporaries_.size(); ++i) {
    const std::string final_name = temporaries_.size() == 1 ? path_ : NumberedName(path_, i + 1);
    if (ok && RenameInto(temporaries_[i], final_name, error_)) {
      files_.push_back(final_name);
    } else {
      ok = false;
      std::remove(temporaries_[i].c_str());
    }
  }
  return ok;
}

// ---- PDF ----

PdfDocument::PdfDocument(std::string path) : path_(std::move(path)), temporary_(path_ + ".tmp") {}

PdfDocument::~PdfDocument() {
  if (surface_ == nullptr) return;
  cairo_surface_destroy(surface_);
  std::remove(temporary_.c_str());
}

cairo_t* PdfDocument::BeginPage(const PageFrame& frame) {
  const double width = frame.paper_width * kPointsPerDot;
  const double height = frame.paper_height * kPointsPerDot;
  if (surface_ == nullptr) {
    surface_ = cairo_pdf_surface_create(temporary_.c_str(), width, height);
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
  if (status != CAIRO_STATUS_SUCCESS) {
    error_ = "cannot write " + path_ + ": " + cairo_status_to_string(status);
    std::remove(temporary_.c_str());
    return false;
  }
  if (!RenameInto(temporary_, path_, error_)) {
    std::remove(temporary_.c_str());
    return false;
  }
  files_.push_back(path_);
  return true;
}

// ---- Memory ----

uint8_t PixelPage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 255;
  return grey[static_cast<size_t>(y) * width + x];
}

cairo_t* MemoryPages::BeginPage(const PageFrame& frame) { return NewImagePage(frame, dpi_); }

void MemoryPages::EndPage(cairo_t* cr) {
  cairo_surface_t* surface = cairo_get_target(cr);
  cairo_surface_flush(surface);
  PixelPage page;
  page.width = cairo_image_surface_get_width(surface);
  page.height = cairo_image_surface_get_height(surface);
  page.grey.resize(static_cast<size_t>(page.width) * page.height);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < page.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < page.width; ++x) {
      const uint32_t p = row[x];
      const unsigned sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
      page.grey[static_cast<size_t>(y) * page.width + x] = static_cast<uint8_t>(sum / 3);
    }
  }
  pages_.push_back(std::move(page));
  cairo_destroy(cr);
}

}  // namespace talven::preview
