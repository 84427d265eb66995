// Feeds arbitrary bytes to the parser and the interpreter; any crash, sanitizer report or
// broken drawing invariant is a finding.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "render/pcl_interpreter.h"

namespace {

using namespace talven::render;

/// Checks every drawing call instead of drawing it.
class CheckingCanvas : public Canvas {
 public:
  void BeginPage(const PageFrame&) override {
    Check(!open_);
    open_ = true;
  }
  void DrawGlyph(const GlyphMark& g) override {
    Check(open_ && std::isfinite(g.x) && std::isfinite(g.y) && g.advance >= 0);
  }
  void DrawRaster(const RasterRow& row) override {
    const auto pixels = static_cast<size_t>(row.pixels);
    Check(open_ && std::isfinite(row.x) && std::isfinite(row.y) && row.pixels > 0 &&
          (row.colours.empty() ? pixels <= row.bits.size() * 8 : pixels == row.colours.size()));
    for (const uint8_t colour : row.colours) Check(colour <= 7);
  }
  void DrawFill(const FillMark& f) override {
    Check(open_ && std::isfinite(f.x) && std::isfinite(f.y) && f.width > 0 && f.height > 0 &&
          f.ink >= 0 && f.ink <= 1);
  }
  void EndPage(const PageFrame&) override {
    Check(open_);
    open_ = false;
  }
  double ProportionalAdvance(uint8_t code, const FontFace& face) override {
    return face.points * (code % 7 + 1) / 10;
  }
  bool open() const { return open_; }

  static void Check(bool ok) {
    if (!ok) std::abort();
  }

 private:
  bool open_ = false;
};

const FontMap kFonts = {{0, {true, 10, 24, 3, ""}}, {5, {false, 16.67, 8.5, 0, ""}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckingCanvas canvas;
  PclInterpreter interpreter(canvas, size % 2 ? kLetter : kA4, kFonts);
  interpreter.Run(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckingCanvas::Check(!canvas.open());
  const PageState& s = interpreter.state();
  CheckingCanvas::Check(std::isfinite(s.x) && std::isfinite(s.y) && s.hmi >= 0 && s.vmi >= 0);
  return 0;
}
