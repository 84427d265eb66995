/*
 * Paints placed glyphs, raster rows and fills with cairo on a context got from the page output or,
 * when the output takes records, gathers them in a record handed over at the page's end. BeginPage
 * opens the page, the draw calls share its context and EndPage gives it back. Raster rows wait in
 * a strip that other marks flush first, which keeps the painting order. Glyph widths are measured
 * on a separate scratch context and cached with the face set, so they need no open page.
 */
#include "render/cairo_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "common/cp437.h"
#include "render/cell_shapes.h"

namespace talven::render {
namespace {

constexpr const char* kFixedFamily = "DejaVu Sans Mono";
constexpr double kGridStep = 100;

std::string Utf8Of(uint8_t code) {
  std::string text;
  AppendGlyphUtf8(code, text);
  return text;
}

bool IsBold(const FontFace& face) { return face.weight >= 1; }

const char* FamilyOf(const FontFace& face) {
  return face.family.empty() ? kFixedFamily : face.family.c_str();
}

}  // namespace

CairoCanvas::CairoCanvas(PageOutput& output, bool grid, FontFaceSets* faces)
    : output_(output),
      grid_(grid),
      face_sets_(faces),
      faces_(faces != nullptr ? faces->Take() : std::make_unique<FontFaces>(/*own_files=*/false)),
      recording_(output.TakesRecords()) {
  // FontFaces::Face sets the same two options when it resolves a font file, so a change here has
  // to be made there too.
  font_options_ = cairo_font_options_create();
  // Unhinted metrics keep every advance exactly as scaled, whatever the resolution.
  cairo_font_options_set_hint_metrics(font_options_, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(font_options_, CAIRO_HINT_STYLE_NONE);
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  measure_ = cairo_create(scratch);
  cairo_surface_destroy(scratch);
  cairo_set_font_options(measure_, font_options_);
}

CairoCanvas::~CairoCanvas() {
  // Still set if a page was begun and not ended; EndPage hands the context over and leaves null.
  if (page_ != nullptr) cairo_destroy(page_);
  cairo_destroy(measure_);
  cairo_font_options_destroy(font_options_);
  // The contexts keep what faces they use: the set may go on to another canvas.
  if (face_sets_ == nullptr) return;
  try {
    face_sets_->Give(std::move(faces_));
  } catch (const std::bad_alloc&) {
    // No room to keep the set: it goes with the canvas.
  }
}

void CairoCanvas::SelectFace(cairo_t* cr, const FontFace& face) {
  cairo_set_font_face(cr, faces_->Face(FamilyOf(face), IsBold(face)));
}

void CairoCanvas::SetBand(int top, int bottom) {
  banded_ = true;
  band_top_ = top;
  // An inverted band becomes an empty one: 40 to 10 is kept as 40 to 40. With a negative height
  // cairo would clip to rows 10 to 40 instead.
  band_bottom_ = std::max(top, bottom);
}

void CairoCanvas::ClipToBand() {
  if (!banded_) return;
  // In the picture's own pixels, whatever the scale: whole rows.
  cairo_save(page_);
  cairo_identity_matrix(page_);
  cairo_rectangle(page_, 0, band_top_, cairo_image_surface_get_width(cairo_get_target(page_)),
                  band_bottom_ - band_top_);
  // Cairo's path survives the restore, so the rectangle stays in whole pixels while the page's
  // scale comes back. The clip has to follow the restore, which would otherwise undo it.
  cairo_restore(page_);
  cairo_clip(page_);
}

void CairoCanvas::BeginPage(const PageFrame& frame) {
  frame_ = frame;
  colour_ = false;
  if (recording_) {
    record_ = PageRecord{};
    record_.begin = frame;
    return;
  }
  page_ = output_.BeginPage(frame);
  PrepareContext();
}

void CairoCanvas::PrepareContext() {
  // Without this, the first glyph on a new context could match the font remembered from the last
  // one and be drawn in cairo's default font.
  font_set_ = false;
  cairo_set_font_options(page_, font_options_);
  cairo_set_source_rgb(page_, 0, 0, 0);
  // The printer puts no ink outside its printable area (a frame that gives none has no limit).
  cairo_reset_clip(page_);
  if (frame_.printable_right > frame_.printable_left &&
      frame_.printable_bottom > frame_.printable_top) {
    cairo_rectangle(page_, frame_.printable_left, frame_.printable_top,
                    frame_.printable_right - frame_.printable_left,
                    frame_.printable_bottom - frame_.printable_top);
    cairo_clip(page_);
  }
  // Clips intersect, so the band narrows the printable area and does not replace it.
  ClipToBand();
}

void CairoCanvas::NeedColour() {
  if (colour_) return;
  FlushRaster();  // the ink gathered so far goes on the ink page before it turns colour
  colour_ = true;
  // The output takes the ink page, also when it fails.
  page_ = output_.UseColour(std::exchange(page_, nullptr));
  PrepareContext();
}

void CairoCanvas::EndPage(const PageFrame& frame) {
  if (recording_) {
    record_.end = frame;
    output_.EndRecordedPage(std::exchange(record_, PageRecord{}), grid_);
    return;
  }
  if (page_ == nullptr) return;
  FlushRaster();
  // The grid covers the whole paper, so the printable area's clip goes; that drops the band's clip
  // too, which is then set again.
  cairo_reset_clip(page_);
  ClipToBand();
  if (grid_) DrawGrid(frame);
  output_.EndPage(std::exchange(page_, nullptr));  // the output takes it, also when it fails
}

double CairoCanvas::NaturalAdvance(const FontFace& face) {
  auto& natural_advance = faces_->natural_advances();
  const auto key = std::make_pair(std::string(FamilyOf(face)), IsBold(face));
  if (auto found = natural_advance.find(key); found != natural_advance.end()) {
    return found->second;
  }
  SelectFace(measure_, face);
  cairo_set_font_size(measure_, 1000);
  cairo_text_extents_t extents;
  cairo_text_extents(measure_, "0", &extents);
  // An extent of 602 at size 1000 gives 0.602. A face that yields no advance counts as 0.6, which
  // also keeps SetFont from dividing by zero.
  const double advance = extents.x_advance > 0 ? extents.x_advance / 1000 : 0.6;
  natural_advance[key] = advance;
  return advance;
}

void CairoCanvas::SetFont(cairo_t* cr, const FontFace& face, double advance) {
  SelectFace(cr, face);
  const double em = CellHeight(face.points);
  cairo_matrix_t matrix;
  // A fixed-pitch face is stretched or squeezed so that its cell is exactly the printer's.
  const double width = face.proportional ? em : advance / NaturalAdvance(face);
  // At 12 points em is 50 dots. A fixed-pitch advance of 18 with a natural advance of 0.6 gives a
  // width of 30, so the glyphs keep their height and are squeezed to 60 percent across.
  cairo_matrix_init_scale(&matrix, width, em);
  cairo_set_font_matrix(cr, &matrix);
}

double CairoCanvas::ProportionalAdvance(uint8_t code, const FontFace& face) {
  auto& advances = faces_->proportional_advances();
  const auto key = std::make_tuple(std::string(FamilyOf(face)), IsBold(face), face.points, code);
  if (auto found = advances.find(key); found != advances.end()) return found->second;
  // SetFont ignores the advance of a proportional face; a fixed-pitch face would be scaled to zero
  // width here.
  SetFont(measure_, face, 0);
  const std::string text = Utf8Of(code);
  cairo_text_extents_t extents;
  cairo_text_extents(measure_, text.c_str(), &extents);
  advances[key] = extents.x_advance;
  return extents.x_advance;
}

void CairoCanvas::DrawGlyph(const GlyphMark& glyph) {
  // While recording, page_ stays null, so this test has to come before the null check or the mark
  // would be dropped.
  if (recording_) return record_.Add(glyph);
  if (page_ == nullptr) return;
  FlushRaster();
  if (const auto shape = CellShape(glyph.code)) {
    const double height = CellHeight(glyph.face.points);
    // For code 220 at 12 points and baseline 100, the cell is 50 high with its top at 62.5, and
    // the lower half fills 87.5 to 112.5.
    const double top = CellTop(glyph.y, glyph.face.points);
    cairo_rectangle(page_, glyph.x + shape->left * glyph.advance, top + shape->top * height,
                    shape->width * glyph.advance, shape->height * height);
    cairo_fill(page_);
    return;
  }
  const std::string text = Utf8Of(glyph.code);
  if (!font_set_ || glyph.advance != font_advance_ || !(glyph.face == font_face_)) {
    SetFont(page_, glyph.face, glyph.advance);
    font_set_ = true;
    font_face_ = glyph.face;
    font_advance_ = glyph.advance;
  }
  cairo_move_to(page_, glyph.x, glyph.y);
  cairo_show_text(page_, text.c_str());
  cairo_new_path(page_);
}

void CairoCanvas::DrawRaster(const RasterRow& row) {
  if (recording_) return record_.Add(row);
  if (page_ == nullptr) return;
  if (!strip_.Continues(row)) strip_.DrawAndClear(page_);
  // The switch flushes the strip to the ink page, so it has to happen before the first colour row
  // joins the strip.
  if (!row.colours.empty()) NeedColour();
  strip_.Add(row);
}

void CairoCanvas::FlushRaster() {
  if (page_ != nullptr) strip_.DrawAndClear(page_);
}

void CairoCanvas::DrawFill(const FillMark& fill) {
  if (recording_) return record_.Add(fill);
  if (page_ == nullptr) return;
  FlushRaster();
  // Glyphs drawn later rely on the black source and normal operator, which the restore brings
  // back.
  cairo_save(page_);
  if (fill.white && !colour_) {
    cairo_set_operator(page_, CAIRO_OPERATOR_CLEAR);  // an ink-only page: white takes ink away
  } else if (fill.white) {
    cairo_set_source_rgb(page_, 1, 1, 1);
  } else {
    cairo_set_source_rgba(page_, 0, 0, 0, fill.ink);
  }
  cairo_rectangle(page_, fill.x, fill.y, fill.width, fill.height);
  cairo_fill(page_);
  cairo_restore(page_);
}

void CairoCanvas::DrawGrid(const PageFrame& frame) {
  cairo_save(page_);
  cairo_set_source_rgba(page_, 0.2, 0.4, 0.9, 0.35);
  cairo_set_line_width(page_, 1);
  cairo_select_font_face(page_, kFixedFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(page_, 18);
  char label[16];
  // Gives the offset from the origin of the first line on the paper: an origin of 250 gives -200,
  // drawn at x 50, and an origin of -30 gives 100, drawn at x 70.
  const auto first = [](double origin) { return -std::floor(origin / kGridStep) * kGridStep; };
  for (double d = first(frame.origin_x); frame.origin_x + d <= frame.paper_width; d += kGridStep) {
    const double x = frame.origin_x + d;
    cairo_move_to(page_, x, 0);
    cairo_line_to(page_, x, frame.paper_height);
    cairo_stroke(page_);
    std::snprintf(label, sizeof label, "%.0f", d + 0.0 == 0 ? 0.0 : d);  // never "-0"
    cairo_move_to(page_, x + 3, 18);
    cairo_show_text(page_, label);
  }
  for (double d = first(frame.origin_y); frame.origin_y + d <= frame.paper_height; d += kGridStep) {
    const double y = frame.origin_y + d;
    cairo_move_to(page_, 0, y);
    cairo_line_to(page_, frame.paper_width, y);
    cairo_stroke(page_);
    std::snprintf(label, sizeof label, "%.0f", d + 0.0 == 0 ? 0.0 : d);  // never "-0"
    cairo_move_to(page_, 3, y - 3);
    cairo_show_text(page_, label);
  }
  // The printable area, dashed.
  if (frame.printable_right <= frame.printable_left) {
    cairo_restore(page_);
    return;
  }
  const double dash[] = {12, 8};
  cairo_set_dash(page_, dash, 2, 0);
  cairo_set_line_width(page_, 2);
  cairo_rectangle(page_, frame.printable_left, frame.printable_top,
                  frame.printable_right - frame.printable_left,
                  frame.printable_bottom - frame.printable_top);
  cairo_stroke(page_);
  cairo_restore(page_);
}

}  // namespace talven::render
