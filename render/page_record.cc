/*
 * Collects a page's marks while tallying what later decides its bands and picture format, then
 * replays them in order.
 */
#include "render/page_record.h"

#include <utility>

namespace talven::render {

void PageRecord::Add(PageMark mark) {
  bytes += sizeof(PageMark);
  if (const auto* row = std::get_if<RasterRow>(&mark)) {
    bytes += row->bits.size() + row->colours.size();
    colour = colour || !row->colours.empty();
  } else if (const auto* glyph = std::get_if<GlyphMark>(&mark)) {
    bytes += glyph->face.family.size();
    ++glyphs;
  }
  // Comes last: the move may empty the mark that `row` and `glyph` point into.
  marks.push_back(std::move(mark));
}

// Changes nothing in the record, so several bands can replay it at once.
void PageRecord::Replay(Canvas& canvas) const {
  canvas.BeginPage(begin);
  for (const PageMark& mark : marks) {
    if (const auto* glyph = std::get_if<GlyphMark>(&mark)) {
      canvas.DrawGlyph(*glyph);
    } else if (const auto* row = std::get_if<RasterRow>(&mark)) {
      canvas.DrawRaster(*row);
    } else {
      // Throws for any kind not tested above.
      canvas.DrawFill(std::get<FillMark>(mark));
    }
  }
  canvas.EndPage(end);
}

}  // namespace talven::render
