#pragma once

#include <map>
#include <string>
#include <vector>

namespace talven::render {

/// What kind of mark falls outside the printable area, and where.
enum class MarkKind { kCharacter, kRasterRow, kFill };
enum class Edge { kTop, kBottom, kLeft, kRight };

/// Marks outside the printable area: how many of each kind beyond each edge, and whether wholly
/// (not printed) or partly (cut).
struct OutsideKey {
  MarkKind kind;
  Edge edge;
  bool partly;
  auto operator<=>(const OutsideKey&) const = default;
};

/// What one page holds, for the summary line.
struct PageSummary {
  int characters = 0;  ///< characters with ink (blanks not counted)
  int raster_rows = 0;
  bool ejected = true;  ///< false for a last page that the stream left unfinished
  int fills = 0;        ///< area fills drawn
  std::string palette;  ///< the planes of colour raster drawn ("KCMY"), empty for black only
  std::map<OutsideKey, int> outside;
  bool operator==(const PageSummary&) const = default;
};

/// The summary's lines about what fell outside a page's printable area, such as
/// "6 characters above the printable area, not printed".
std::vector<std::string> OutsideLines(const PageSummary& page);

}  // namespace talven::render
