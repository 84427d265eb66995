#pragma once

#include <cairo.h>

#include <map>
#include <string>
#include <tuple>

#include "render/canvas.h"
#include "render/page_output.h"
#include "render/raster_strip.h"

namespace talven::render {

/// Draws pages with cairo into a PageOutput (PNG files, a PDF file or memory).
class CairoCanvas : public Canvas {
 public:
  /// `grid` adds a light measuring grid every 100 dots with their numbers.
  CairoCanvas(PageOutput& output, bool grid);
  ~CairoCanvas() override;
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  void BeginPage(const PageFrame& frame) override;
  void DrawGlyph(const GlyphMark& glyph) override;
  void DrawRaster(const RasterRow& row) override;
  void DrawFill(const FillMark& fill) override;
  void EndPage(const PageFrame& frame) override;
  double ProportionalAdvance(uint8_t code, const FontFace& face) override;

 private:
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

  PageOutput& output_;
  bool grid_;
  cairo_t* page_ = nullptr;
  PageFrame frame_;
  bool colour_ = false;
  RasterStrip strip_;
  cairo_t* measure_ = nullptr;  // a scratch context for font metrics between pages
  cairo_font_options_t* font_options_ = nullptr;
  std::map<std::tuple<std::string, bool>, double> natural_advance_;
};

}  // namespace talven::render
