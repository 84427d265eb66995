/*
 * Turns a page's counts of marks outside the printable area into readable lines, one per map
 * entry, in the map's key order: by kind, then by edge, then wholly before partly outside.
 */
#include "render/page_summary.h"

#include <array>

namespace talven::render {

std::vector<std::string> OutsideLines(const PageSummary& page) {
  // The tables are indexed by the enumerators' values, so their order must match MarkKind and
  // Edge.
  static constexpr std::array<const char*, 3> kKinds = {"characters", "raster rows", "area fills"};
  static constexpr std::array<const char*, 4> kWholly = {"above", "below", "left of", "right of"};
  static constexpr std::array<const char*, 4> kPartly = {"the top", "the bottom", "the left",
                                                         "the right"};
  std::vector<std::string> lines;
  for (const auto& [key, count] : page.outside) {
    const std::string what = std::to_string(count) + " " + kKinds[static_cast<int>(key.kind)];
    const auto edge = static_cast<int>(key.edge);
    lines.push_back(key.partly ? what + " cut at " + kPartly[edge] +
                                     " edge of the printable area, partly printed"
                               : what + " " + kWholly[edge] + " the printable area, not printed");
  }
  return lines;
}

}  // namespace talven::render
