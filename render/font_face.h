#pragma once

#include <string>

namespace talven::render {

/// How to draw a printer font: the characteristics a PCL font carries, plus the face to draw it
/// with. An empty family means the preview's own fixed-pitch face.
struct FontFace {
  bool proportional = false;
  double pitch = 10;   ///< characters per inch; fixed-pitch fonts only
  double points = 12;  ///< height in points (1/72 inch)
  int weight = 0;      ///< stroke weight, -7 to 7; 0 medium, 3 bold
  std::string family;
  bool operator==(const FontFace&) const = default;
};

/// The printer's default font: fixed pitch, 10 characters per inch, 12 point, medium.
inline const FontFace kDefaultFont{};

}  // namespace talven::render
