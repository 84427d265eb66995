#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talven::terminal {

/// How a picture is drawn in a terminal.
enum class PictureForm { kSixel, kKitty, kSymbols };

/// A picture of `width` x `height` pixels, three bytes (red, green, blue) per pixel, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

/// The room a picture may take: whole character cells, and the pixels of one cell.
struct CellArea {
  int columns = 80;
  int rows = 24;
  int cell_width = 10;
  int cell_height = 20;
};

/// The codes that draw a picture, and the cells they cover from the cursor.
struct DrawnPicture {
  std::string codes;
  int columns = 0;
  int rows = 0;
};

/// Whether pictures can be drawn: false, with the reason in `*why`, when the library that draws
/// them (libchafa, loaded the first time) is missing.
bool CanDrawPictures(std::string* why);

/// The largest size, in pixels, that a picture of `width` x `height` may have in `area` when drawn
/// pixel for pixel (sixel, kitty), keeping its proportions.
void FitPixels(int width, int height, const CellArea& area, int* fit_width, int* fit_height);

/// Draws `picture` from the cursor (with the library made for this, chafa), never taking more
/// than `area`. Sixel and kitty draw it pixel for pixel (a picture larger than the area is
/// scaled down first), on white up to whole cells. Symbols draw it scaled into the cells with
/// its proportions, as Unicode braille and block symbols (`utf8`) or ASCII characters, in the
/// terminal's own colours: ink in the foreground colour, paper as blanks. Lines are joined by
/// CR LF, and the cursor is left on the last line. Nothing when !CanDrawPictures().
DrawnPicture DrawPicture(const Picture& picture, PictureForm form, const CellArea& area, bool utf8);

}  // namespace talven::terminal
