#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <string>

#include "render/canvas.h"
#include "render/font_faces.h"
#include "render/page_output.h"
#include "render/page_record.h"
#include "render/raster_strip.h"

namespace talven::render {

/// Draws pages with cairo into a PageOutput (PNG files, a PDF file or memory). When the output
/// takes records, each page is recorded and handed over whole at its end, to be drawn by the
/// output; the canvas then only measures.
class CairoCanvas : public Canvas {
 public:
  /// `grid` adds a light measuring grid every 100 dots with their numbers. With `faces`, the
  /// canvas draws with a set of font faces of its own taken from there (for drawing on several
  /// threads at once) and given back at its end; without, with cairo's shared faces.
  CairoCanvas(PageOutput& output, bool grid, FontFaceSets* faces = nullptr);
  ~CairoCanvas() override;
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  void BeginPage(const PageFrame& frame) override;
  void DrawGlyph(const GlyphMark& glyph) override;
  void DrawRaster(const RasterRow& row) override;
  void DrawFill(const FillMark& fill) override;
  void EndPage(const PageFrame& frame) override;
  double ProportionalAdvance(uint8_t code, const FontFace& face) override;
  /// Draws only rows `top` to `bottom` (excluded) of the output's pictures, in its pixels, so
  /// that bands of one page can be drawn at once by canvases of their own; the pixels in the
  /// band are those of the page drawn whole.
  void SetBand(int top, int bottom);

 private:
  void SelectFace(cairo_t* cr, const FontFace& face);
  void SetFont(cairo_t* cr, const FontFace& face, double advance);
  /// Width of the face's digit zero at a size of one dot, which scales fixed-pitch faces.
  double NaturalAdvance(const FontFace& face);
  void DrawGrid(const PageFrame& frame);
  /// Sets up a fresh context: font options, black ink, the printable area as clip.
  void PrepareContext();
  /// Switches the page to colour the first time colour is drawn on it.
  void NeedColour();
  /// Draws the raster rows gathered so far, before anything else goes on the page.
  void FlushRaster();
  /// Limits the context's clip to the band, if any.
  void ClipToBand();

  PageOutput& output_;
  bool grid_;
  cairo_t* page_ = nullptr;
  PageFrame frame_;
  bool colour_ = false;
  RasterStrip strip_;
  cairo_t* measure_ = nullptr;  // a scratch context for font metrics between pages
  cairo_font_options_t* font_options_ = nullptr;
  FontFaceSets* face_sets_;
  std::unique_ptr<FontFaces> faces_;
  // The font the page's context has, so that a run of glyphs in one font sets it once.
  bool font_set_ = false;
  FontFace font_face_;
  double font_advance_ = 0;
  bool recording_;
  PageRecord record_;
  bool banded_ = false;
  int band_top_ = 0;
  int band_bottom_ = 0;
};

}  // namespace talven::render
