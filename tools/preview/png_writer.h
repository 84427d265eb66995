#pragma once

#include <cairo.h>

#include <cstdio>
#include <string>

namespace talven::preview {

/// How a page was written.
enum class PngKind { kOneBit, kGrey, kColour };

/// Writes an image page into `file` as a PNG of `dpi` dots per inch (`path` names it in
/// messages). An A8 surface holds ink
/// (alpha 255 is black): it becomes a 1-bit picture when every pixel is black or white, else
/// 8-bit grey; an RGB24 surface becomes 8-bit RGB. Settings are chosen for pages that are
/// mostly white. Returns false with `error` set when the file cannot be written.
bool WritePagePng(cairo_surface_t* surface, FILE* file, const std::string& path, int dpi,
                  std::string& error, PngKind* kind = nullptr);

}  // namespace talven::preview
