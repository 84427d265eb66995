#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "render/font_face.h"

namespace talven::render {

/// A font slot of the printer (primary or secondary): either a built-in font chosen by its
/// characteristics, or a soft font chosen by its ID.
struct FontSlot {
  FontFace built_in = kDefaultFont;
  std::optional<int> soft_font_id;
  FontFace soft_face;
  const FontFace& Face() const { return soft_font_id ? soft_face : built_in; }
};

/// How the planes of a raster row make a pixel's colour (ESC *r#U).
enum class PlaneModel {
  kBlack,  ///< one plane: a set bit is black
  kCmy,    ///< -3: cyan, magenta, yellow planes; all three are black
  kKcmy,   ///< -4: black, cyan, magenta, yellow planes
  kRgb,    ///< 3: red, green, blue planes; a set bit is light, none at all is black
};

/// Raster graphics settings and the graphics in progress.
struct RasterState {
  bool active = false;
  double left = 0;            ///< dots from the logical page's left edge
  std::optional<int> width;   ///< pixels per row; rows are not cut when unset
  std::optional<int> height;  ///< rows per graphics; further rows are dropped
  int resolution = 75;        ///< pixels per inch
  int x_offset = 0;           ///< pixels of blank before the next row
  int compression = 0;        ///< ESC *b#M
  PlaneModel model = PlaneModel::kBlack;
  int rows = 0;   ///< rows sent since graphics started, for the height
  int plane = 0;  ///< the plane that the next ESC *b#V or #W fills
  /// Per plane: the last row sent, the seed of delta-row compression; then the row in progress.
  std::vector<std::vector<uint8_t>> seeds;
  double PixelSize() const { return 300.0 / resolution; }
  int Planes() const {
    return model == PlaneModel::kBlack ? 1 : model == PlaneModel::kKcmy ? 4 : 3;
  }
};

/// The printer's state. Distances are in dots (1/300 inch): x from the left edge of the logical
/// page, y and the top margin from the top edge of the logical page.
struct PageState {
  double x = 0;
  double y = 0;
  double top_margin = 0;
  double text_length = 0;  ///< from the top margin; a line feed beyond it ends the page
  double page_length = 0;
  double left_margin = 0;
  double right_margin = 0;
  double vmi = 50;  ///< vertical motion index: the line spacing
  double hmi = 30;  ///< horizontal motion index: the cell width of a fixed-pitch font
  bool perforation_skip = true;
  FontSlot primary;
  FontSlot secondary;
  bool secondary_active = false;
  RasterState raster;
  /// Area fill (ESC *c#A, #B, #H, #V, #G): rectangle size in dots and pattern or shading.
  double fill_width = 0;
  double fill_height = 0;
  int fill_pattern = 0;
  int font_id_for_management = 0;  ///< set by ESC *c#D
  int character_code = 0;          ///< set by ESC *c#E

  double FirstBaseline() const { return top_margin + 0.75 * vmi; }
  const FontFace& ActiveFace() const { return (secondary_active ? secondary : primary).Face(); }
};

}  // namespace talven::render
