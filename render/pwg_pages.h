#pragma once

#include <cairo.h>

#include <cstddef>
#include <string>

#include "render/page_output.h"
#include "render/pwg_raster.h"

namespace talven::render {

/// A PWG raster document of the pages drawn, each page of `kind`, written into `out` in page
/// order. The pages are drawn and encoded on a pipeline of `threads` threads (0: one per
/// processor), whose pictures at once hold at most `picture_budget` bytes (0: a page per
/// thread). The bytes are those of EncodePwgRaster of the pages that MemoryPages keeps, whatever
/// the number of threads.
class PwgPages : public PipelinedPages {
 public:
  PwgPages(PwgPageKind kind, PwgOutput& out, int threads, size_t picture_budget);
  /// False, with error(), when memory ran out for a page or `out` could not keep the bytes.
  bool Close() override;

 private:
  void AddPage(const std::string& page, bool out_of_memory);

  PwgRasterWriter writer_;
  bool kept_ = true;  // every page so far was encoded and kept
};

/// Encodes a drawn picture (A8 ink, or ARGB32 colour transparent where the paper shows) as a
/// page of `kind`, with the grey levels MemoryPages gives it, in bands on `pool`.
std::string EncodePwgPicture(cairo_surface_t* picture, const PwgPageKind& kind, TaskPool& pool);

}  // namespace talven::render
