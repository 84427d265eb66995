#pragma once

#include <optional>
#include <string_view>

namespace talven::render {

/// Paper size and the position of the printer's logical page on it, in dots (1/300 inch).
struct Paper {
  double width = 0;
  double height = 0;
  double logical_left = 0;   ///< left edge of the logical page, from the paper's left edge
  double logical_width = 0;  ///< width of the logical page
  double logical_top = 0;    ///< top edge of the logical page, from the paper's top edge
  int default_lines = 0;     ///< page length in lines at 6 lines per inch
  /// The strips along the paper's edges where a DeskJet-class printer puts no ink, in dots:
  /// the pen cannot reach the sides, and the rollers hold the sheet at the top and bottom.
  double unprintable_left = 0;
  double unprintable_top = 0;
  double unprintable_right = 0;
  double unprintable_bottom = 0;
};

/// US letter: 8.5 x 11 inches, logical page 8 inches wide starting 1/4 inch in.
extern const Paper kLetter;
/// A4: 210 x 297 mm, logical page 2338 dots wide, centred.
extern const Paper kA4;

/// The paper named "letter" or "a4"; nothing for other names.
std::optional<Paper> PaperByName(std::string_view name);

}  // namespace talven::render
