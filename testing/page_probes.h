#pragma once

#include <string>
#include <vector>

#include "render/page_output.h"

namespace talven::render::testing {

/// Renders a stream at 300 dpi (one pixel per dot) on letter paper, with soft font 5 as a
/// 30-point bold serif title font and 12 as a 14-point sans serif ruler font.
std::vector<PixelPage> RenderPages(const std::string& stream, bool grid = false);

/// The bounding box of the ink inside [x0, x1) x [y0, y1); inclusive bounds.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};
Box InkBox(const PixelPage& page, int x0, int y0, int x1, int y1);

/// The middles of the runs of ink down the pixel column x, from y0 to y1.
std::vector<double> InkRunsDown(const PixelPage& page, int x, int y0, int y1);

// Probes of the pages that the suite's programs print (letter paper, 1/2-inch top margin).
/// The frame printer: a 34 x 10 frame of half blocks, 990 x 500 dots, top edge at dot 200.
void ExpectBoxframePage(const PixelPage& page);
/// The dot ruler with favourite font 12: ticks every 10 dots, labels every 100, title letters.
void ExpectMirelaPage(const PixelPage& page);
/// The decipoint ruler: ticks every 50 decipoints.
void ExpectMireloPage(const PixelPage& page);
/// The envelope printer at default settings: recipient line 1, starting with a capital, at
/// 1200 dots right and 650 dots down from the (zero) top margin.
void ExpectRecipientLineOne(const PixelPage& page);
/// A one-line label title of `characters` characters in font 5 at its centred column and row.
void ExpectLabelTitle(const PixelPage& page, int characters);

}  // namespace talven::render::testing
