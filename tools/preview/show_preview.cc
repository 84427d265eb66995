#include "tools/preview/show_preview.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/picture_viewer.h"
#include "platform/terminal/terminal_glyphs.h"
#include "render/cairo_canvas.h"
#include "render/font_map.h"
#include "render/page_output.h"
#include "render/pcl_interpreter.h"
#include "tools/preview/run_preview.h"

namespace talven::preview {
namespace {

constexpr int kMostDpi = 300;

/// The input drawn by the renderer at the resolution that fits the room asked for, drawn again
/// only when that changes.
class RenderedPages : public terminal::ShownPages {
 public:
  RenderedPages(const std::string& stream, const PreviewOptions& options,
                const render::FontMap& fonts)
      : stream_(stream), options_(options), fonts_(fonts) {}

  terminal::Picture Draw(int index, int width, int height) override {
    // The resolution at which the paper fits the room, as a PNG of that resolution has it.
    const double fit =
        std::min(width * 300.0 / options_.paper.width, height * 300.0 / options_.paper.height);
    const int dpi = std::clamp(static_cast<int>(std::floor(fit)), 1, kMostDpi);
    if (dpi != dpi_) Render(dpi);
    terminal::Picture picture;
    if (index < 0 || static_cast<size_t>(index) >= output_->pages().size()) return picture;
    const render::PixelPage& page = output_->pages()[static_cast<size_t>(index)];
    picture.width = page.width;
    picture.height = page.height;
    picture.rgb = page.Rgb();
    return picture;
  }

  int Count() override { return output_ ? static_cast<int>(output_->pages().size()) : 0; }

  std::vector<std::string> Lines(int index) override {
    std::vector<std::string> lines;
    if (!interpreter_ || index < 0 || static_cast<size_t>(index) >= interpreter_->pages().size()) {
      return lines;
    }
    const render::PageSummary& page = interpreter_->pages()[static_cast<size_t>(index)];
    lines.push_back(PageLine(static_cast<size_t>(index) + 1, page) + ", shown at " +
                    std::to_string(dpi_) + " dpi");
    for (const std::string& line : render::OutsideLines(page)) lines.push_back("  " + line);
    return lines;
  }

  /// The last drawing, for the summary; null before the first.
  const render::PclInterpreter* interpreter() const { return interpreter_.get(); }

  /// Draws the whole input at `dpi` (for the summary when nothing was shown).
  void Render(int dpi) {
    interpreter_.reset();
    canvas_.reset();
    output_ = std::make_unique<render::MemoryPages>(dpi);
    canvas_ = std::make_unique<render::CairoCanvas>(*output_, options_.grid);
    interpreter_ = std::make_unique<render::PclInterpreter>(*canvas_, options_.paper, fonts_);
    interpreter_->SetPageLimit(options_.max_pages);
    interpreter_->Run(stream_);
    dpi_ = dpi;
  }

 private:
  const std::string& stream_;
  const PreviewOptions& options_;
  const render::FontMap& fonts_;
  int dpi_ = 0;
  // In this order, so that each goes before what it draws on.
  std::unique_ptr<render::MemoryPages> output_;
  std::unique_ptr<render::CairoCanvas> canvas_;
  std::unique_ptr<render::PclInterpreter> interpreter_;
};

}  // namespace

int ShowPreview(const PreviewOptions& options, int in_fd, int out_fd, std::ostream& log) {
  std::string stream;
  render::FontMap fonts;
  if (const int status = ReadPreviewInput(options, stream, fonts, log)) return status;
  RenderedPages pages(stream, options, fonts);
  terminal::ShowEnd end;
  {
    terminal::PictureViewer viewer(in_fd, out_fd, terminal::IsUtf8(terminal::LocaleCodeset()));
    if (!viewer.ok()) {
      log << "talven-preview: --show: " << viewer.error() << "\n";
      return 1;
    }
    end = viewer.Show(pages);
  }
  if (end.stop_signal != 0) return 128 + end.stop_signal;
  if (pages.interpreter() == nullptr) pages.Render(1);
  return WriteSummary(*pages.interpreter(), {}, options, log);
}

}  // namespace talven::preview
