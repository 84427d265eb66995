#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/render.h"

namespace talven::render {

/// Draws `stream` with the preview's interpreter and canvas into one PDF document held in
/// memory, each page the size of `paper`. Empty when the stream puts nothing on paper.
std::string RenderPdf(std::string_view stream, const Paper& paper, const FontMap& fonts,
                      RenderSummary* summary);

/// Draws `stream` as RenderPdf does, each page as grey levels at `dpi` (25 to 600).
std::vector<PixelPage> RenderGrey(std::string_view stream, const Paper& paper, const FontMap& fonts,
                                  int dpi, RenderSummary* summary);

/// Draws `stream` as RenderGrey does, handing each page to `page` as it ends and keeping none.
/// False, with `error` set, when memory ran out or `page` returned false (it then sees no
/// further page); `summary` holds what was drawn.
bool RenderGreyPages(std::string_view stream, const Paper& paper, const FontMap& fonts, int dpi,
                     RenderSummary* summary, const std::function<bool(const PixelPage&)>& page,
                     std::string* error);

/// Draws `stream` as RenderGrey does into a PWG raster document of pages of `kind`, written into
/// `out`: the pages drawn and encoded on `threads` threads (0: one per processor), the pictures
/// drawn at once holding at most `picture_budget` bytes (at least a page; 0: a page per thread).
/// The bytes are those of EncodePwgRaster of RenderGrey's pages. False, with `error` set, when
/// memory ran out or `out` could not keep the bytes; `summary` holds what was drawn.
bool RenderPwgRaster(std::string_view stream, const Paper& paper, const FontMap& fonts,
                     const PwgPageKind& kind, int threads, size_t picture_budget, PwgOutput& out,
                     RenderSummary* summary, std::string* error);

/// What drawing `stream` on `paper` would give besides the pages, without drawing them.
void Summarise(std::string_view stream, const Paper& paper, const FontMap& fonts,
               RenderSummary* summary);

}  // namespace talven::render
