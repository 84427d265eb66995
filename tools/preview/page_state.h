#pragma once

#include <optional>

#include "font_face.h"

namespace talven::preview {

/// A font slot of the printer (primary or secondary): either a built-in font chosen by its
/// characteristics, or a soft font chosen by its ID.
struct FontSlot {
  FontFace built_in = kDefaultFont;
  std::optional<int> soft_font_id;
  FontFace soft_face;
  const FontFace& Face() const { return soft_font_id ? soft_face : built_in; }
};

/// Raster graphics settings and the graphics in progress.
struct RasterState {
  bool active = false;
  double left = 0;           ///< dots from the logical page's left edge
  std::optional<int> width;  ///< pixels per row; rows are not cut when unset
  int resolution = 75;       ///< pixels per inch
  int x_offset = 0;          ///< pixels of blank before the next row
  double PixelSize() const { return 300.0 / resolution; }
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
  int font_id_for_management = 0;  ///< set by ESC *c#D
  int character_code = 0;          ///< set by ESC *c#E

  double FirstBaseline() const { return top_margin + 0.75 * vmi; }
  const FontFace& ActiveFace() const { return (secondary_active ? secondary : primary).Face(); }
};

}  // namespace talven::preview
