#pragma once

#include <string>
#include <vector>

#include "render/render.h"

namespace talven::printers {

/// The kinds of PWG raster page the suite sends: 1 bit per pixel (1 is ink), 8-bit grey (0 is
/// black), or 8-bit sRGB with the grey in each colour, for a printer that takes only colour.
enum class PwgType { kBlack1, kGrey8, kSrgb8 };

/// A PWG raster document (PWG 5102.4) of `pages`, grey levels drawn at `dpi`, each page the
/// media named `media` (a PWG size name such as "na_letter_8.5x11in"). A grey level below 128
/// is ink in a 1-bit page.
std::string EncodePwgRaster(const std::vector<render::PixelPage>& pages, int dpi, PwgType type,
                            const std::string& media);

}  // namespace talven::printers
