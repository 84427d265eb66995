#pragma once

#include <string>
#include <vector>

#include "render/render.h"

namespace talven::printers {

/// The kinds of PWG raster page the suite sends: 1 bit per pixel (1 is ink), 8-bit grey (0 is
/// black), or 8-bit sRGB with the grey in each colour, for a printer that takes only colour.
enum class PwgType { kBlack1, kGrey8, kSrgb8 };

/// Writes a PWG raster document (PWG 5102.4) page by page into `out`, each page encoded as it
/// comes, so that the pages need not all be held: grey levels drawn at `dpi`, each page the media
/// named `media` (a PWG size name such as "na_letter_8.5x11in"). A grey level below 128 is ink
/// in a 1-bit page. The document is complete once Finish() put the page count in every page's
/// header.
class PwgRasterWriter {
 public:
  PwgRasterWriter(int dpi, PwgType type, std::string media, std::string& out);
  /// Appends `page`; throws std::bad_alloc when memory runs out.
  void AddPage(const render::PixelPage& page);
  void Finish();

 private:
  int dpi_;
  PwgType type_;
  std::string media_;
  std::string& out_;
  std::vector<size_t> headers_;  // where each page's header starts in out_
};

/// A PWG raster document (PWG 5102.4) of `pages`, grey levels drawn at `dpi`, each page the
/// media named `media` (a PWG size name such as "na_letter_8.5x11in"). A grey level below 128
/// is ink in a 1-bit page.
std::string EncodePwgRaster(const std::vector<render::PixelPage>& pages, int dpi, PwgType type,
                            const std::string& media);

}  // namespace talven::printers
