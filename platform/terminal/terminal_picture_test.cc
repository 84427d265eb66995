/*
 * Checks the sizes, cells and codes that terminal pictures come out with, using synthetic pages
 * whose every pixel is known. Kitty output is decoded back to pixels and compared with the page,
 * symbol output is walked byte by byte to count cells and lines, and the scaling arithmetic is
 * checked by itself. The drawing tests need libchafa to load, since DrawPicture returns no codes
 * and zero cells without it.
 */
#include "platform/terminal/terminal_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talven::terminal {
namespace {

// A white picture with a black rectangle.
Picture Page(int width, int height, int left, int top, int right, int bottom) {
  Picture picture{width, height,
                  std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, 255)};
  // `right` and `bottom` are exclusive: 5 to 30 blackens columns 5 through 29.
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      for (int c = 0; c < 3; ++c) picture.rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = 0;
    }
  }
  return picture;
}

// Each character adds six bits, and a byte leaves as soon as eight are held. Padding and other
// foreign characters are skipped, and leftover bits are dropped: "/w==" gives 63 and 48, twelve
// bits, hence the one byte 0xFF.
std::vector<uint8_t> Base64(const std::string& text) {
  std::vector<uint8_t> bytes;
  int bits = 0;
  int value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= 'A' && c <= 'Z') digit = c - 'A';
    if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
    if (c >= '0' && c <= '9') digit = c - '0' + 52;
    if (c == '+') digit = 62;
    if (c == '/') digit = 63;
    if (digit < 0) continue;
    value = (value << 6) | digit;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<uint8_t>((value >> bits) & 0xFF));
    }
  }
  return bytes;
}

// The kitty graphics codes carry the picture pixel for pixel, on white up to whole cells.
TEST(TerminalPictureTest, KittyCarriesThePixels) {
  // Neither side fills whole cells, so white must be added: 37 pixels need 4 columns of 10, 50
  // need 3 rows of 20, a canvas of 40 x 60.
  const Picture page = Page(37, 50, 5, 7, 30, 20);
  const CellArea area{80, 24, 10, 20};
  const DrawnPicture drawn = DrawPicture(page, PictureForm::kKitty, area, true);
  EXPECT_EQ(drawn.columns, 4);
  EXPECT_EQ(drawn.rows, 3);
  std::vector<uint8_t> pixels;
  std::string keys;
  for (size_t start = drawn.codes.find("\x1b_G"); start != std::string::npos;
       start = drawn.codes.find("\x1b_G", start + 1)) {
    const size_t end = drawn.codes.find("\x1b\\", start);
    ASSERT_NE(end, std::string::npos);
    const std::string command = drawn.codes.substr(start + 3, end - start - 3);
    const size_t semicolon = command.find(';');
    if (keys.empty()) keys = command.substr(0, semicolon);
    // Each chunk is a whole base64 text of its own.
    if (semicolon == std::string::npos) continue;
    const std::vector<uint8_t> chunk = Base64(command.substr(semicolon + 1));
    pixels.insert(pixels.end(), chunk.begin(), chunk.end());
  }
  EXPECT_NE(keys.find("s=40,v=60"), std::string::npos) << keys;
  // Four bytes a pixel (RGBA). The assertion also keeps the indexing below within bounds.
  ASSERT_EQ(pixels.size(), 40u * 60 * 4) << keys;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool ink = x >= 5 && x < 30 && y >= 7 && y < 20;
      ASSERT_EQ(pixels[(static_cast<size_t>(y) * 40 + x) * 4], ink ? 0 : 255) << x << "," << y;
    }
  }
}

// A picture larger than the room is made smaller, its proportions kept.
TEST(TerminalPictureTest, FitsTheRoom) {
  int width = 0;
  int height = 0;
  // The room is 800 x 460 pixels. Height runs out first here, giving a width of 355; in the next
  // call width does, giving a height of 242.
  FitPixels(2550, 3300, CellArea{80, 23, 10, 20}, &width, &height);
  EXPECT_EQ(height, 460);
  EXPECT_EQ(width, 2550 * 460 / 3300);
  FitPixels(3300, 1000, CellArea{80, 23, 10, 20}, &width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 1000 * 800 / 3300);
  // A picture that already fits is not enlarged.
  FitPixels(100, 50, CellArea{80, 23, 10, 20}, &width, &height);
  EXPECT_EQ(width, 100);
  EXPECT_EQ(height, 50);
}

// Symbols never take more than the room; in another character set than UTF-8 they are ASCII;
// ink is in the terminal's foreground colour (no colour codes), paper a blank.
TEST(TerminalPictureTest, SymbolsStayInTheRoom) {
  const Picture page = Page(850, 1100, 100, 100, 750, 200);
  for (const bool utf8 : {true, false}) {
    // The first area is limited by its rows (36 x 23 cells), the second by its columns (20 x 13).
    for (const CellArea area : {CellArea{80, 23, 10, 20}, CellArea{20, 40, 10, 20}}) {
      const DrawnPicture drawn = DrawPicture(page, PictureForm::kSymbols, area, utf8);
      EXPECT_LE(drawn.columns, area.columns);
      EXPECT_LE(drawn.rows, area.rows);
      EXPECT_EQ(drawn.codes.find("\x1b["), std::string::npos);
      int lines = 1;
      int cells = 0;
      bool inked = false;
      for (size_t i = 0; i < drawn.codes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(drawn.codes[i]);
        if (byte == '\r') {
          ASSERT_EQ(drawn.codes[i + 1], '\n');
          EXPECT_LE(cells, area.columns);
          ++lines;
          cells = 0;
          ++i;
          continue;
        }
        if (!utf8) {
          EXPECT_LT(byte, 0x80);
        }
        // UTF-8 continuation bytes are not counted, so a three-byte braille symbol is one cell.
        if ((byte & 0xC0) != 0x80) ++cells;
        if (byte != ' ') inked = true;
      }
      EXPECT_LE(cells, area.columns);
      // CR LF only joins lines, so the count starts at one.
      EXPECT_EQ(lines, drawn.rows);
      EXPECT_TRUE(inked);
    }
  }
}

}  // namespace
}  // namespace talven::terminal
