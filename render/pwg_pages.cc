/*
 * Encodes each drawn picture as a PWG page and appends it to one document, whose page count Close
 * fills in unless a page failed.
 */
#include "render/pwg_pages.h"

#include "render/png_writer.h"

namespace talven::render {

std::string EncodePwgPicture(cairo_surface_t* picture, const PwgPageKind& kind, TaskPool& pool) {
  const PagePixels pixels = PixelsOf(picture);
  return EncodePwgPage(
      pixels.width, pixels.height, kind,
      [&pixels](int y, uint8_t* grey) {
        // Bands may call this from several threads at once: it only reads the shared pixels and
        // fills the caller's own row.
        GreyOfRow(pixels.Row(y), pixels.width, pixels.colour, grey);
      },
      &pool);
}

PwgPages::PwgPages(PwgPageKind kind, PwgOutput& out, int threads, size_t picture_budget)
    : PipelinedPages(
          kind.dpi, threads, picture_budget,
          [kind](cairo_surface_t* picture, TaskPool& pool, std::string& page) {
            page = EncodePwgPicture(picture, kind, pool);
          },
          [this](size_t, bool, std::string& page, bool out_of_memory) {
            AddPage(page, out_of_memory);
          }),
      writer_(out) {}

void PwgPages::AddPage(const std::string& page, bool out_of_memory) {
  // After the first failure later pages are dropped, so error_ keeps its first cause.
  if (!kept_) return;
  if (out_of_memory) {
    kept_ = false;
    error_ = "there was not enough memory to draw the pages";
  } else if (!writer_.AddEncodedPage(page)) {
    kept_ = false;
    error_ = "the pages could not be kept";
  }
}

bool PwgPages::Close() {
  // Must precede writer_.Finish(), which writes the number of pages added so far into every
  // header.
  FinishPages();
  if (kept_ && !writer_.Finish()) {
    kept_ = false;
    error_ = "the pages could not be kept";
  }
  return kept_;
}

}  // namespace talven::render
