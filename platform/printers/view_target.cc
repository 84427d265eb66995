#include "platform/printers/view_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/printers/render_module_loader.h"
#include "platform/terminal/picture_viewer.h"
#include "platform/terminal/terminal_glyphs.h"
#include "render/pcl_interpreter.h"

namespace talven::printers {
namespace {

constexpr int kMostDpi = 300;

// The run's stream drawn at the resolution that fits the room asked for, drawn again only when
// that changes.
class DrawnRun : public terminal::ShownPages {
 public:
  DrawnRun(std::string_view stream, const render::RenderModule& render,
           const RenderSettings& settings)
      : stream_(stream), render_(render), settings_(settings) {}

  terminal::Picture Draw(int index, int width, int height) override {
    const double fit =
        std::min(width * 300.0 / render::kLetter.width, height * 300.0 / render::kLetter.height);
    const int dpi = std::clamp(static_cast<int>(std::floor(fit)), 1, kMostDpi);
    if (dpi != dpi_) Render(dpi);
    terminal::Picture picture;
    if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return picture;
    const render::PixelPage& page = pages_[static_cast<size_t>(index)];
    picture.width = page.width;
    picture.height = page.height;
    picture.rgb = page.Rgb();
    return picture;
  }

  int Count() override { return static_cast<int>(pages_.size()); }

  std::vector<std::string> Lines(int index) override {
    std::vector<std::string> lines;
    if (index < 0 || static_cast<size_t>(index) >= summary_.pages.size()) return lines;
    lines.push_back("view: page " + std::to_string(index + 1) + " as it would print, shown at " +
                    std::to_string(dpi_) + " dpi; nothing was printed");
    for (const std::string& line :
         render::OutsideLines(summary_.pages[static_cast<size_t>(index)])) {
      lines.push_back("  " + line);
    }
    return lines;
  }

  void Render(int dpi) {
    summary_ = render::RenderSummary();
    // Pages at the window's size are small: all are kept, to go back and forth between them.
    pages_.clear();
    std::string error;
    render_.render_grey_pages(
        stream_, render::kLetter, settings_.fonts, dpi, &summary_,
        [](void* pages, const render::PixelPage& page) {
          try {
            static_cast<std::vector<render::PixelPage>*>(pages)->push_back(page);
            return true;
          } catch (const std::bad_alloc&) {
            return false;
          }
        },
        &pages_, &error);
    dpi_ = dpi;
  }

  const render::RenderSummary& summary() const { return summary_; }

 private:
  std::string_view stream_;
  const render::RenderModule& render_;
  const RenderSettings& settings_;
  int dpi_ = 0;
  std::vector<render::PixelPage> pages_;
  render::RenderSummary summary_;
};

class ViewDestination : public JobDestination {
 public:
  explicit ViewDestination(RenderSettings settings) : settings_(std::move(settings)) {}

  std::string Name() const override { return "view:"; }

  PrinterStatus Open(std::string* reason) override {
    render_ = LoadRenderModule(reason);
    return render_ == nullptr ? PrinterStatus::kIoError : PrinterStatus::kOk;
  }

  bool Deliver(std::string_view stream, const NoteLine& note, std::string* reason) override {
    DrawnRun run(stream, *render_, settings_);
    // The keys come from the terminal itself when the standard input is something else.
    const bool own_tty = isatty(STDIN_FILENO) == 0;
    const int tty_fd = own_tty ? open("/dev/tty", O_RDWR | O_CLOEXEC) : STDIN_FILENO;
    if (tty_fd < 0) {
      *reason = "no terminal to read the keys from; nothing was shown";
      return false;
    }
    std::string error;
    {
      terminal::PictureViewer viewer(tty_fd, STDOUT_FILENO,
                                     terminal::IsUtf8(terminal::LocaleCodeset()));
      if (viewer.ok()) {
        viewer.Show(run);
      } else {
        error = viewer.error();
      }
    }
    if (own_tty) close(tty_fd);
    render_->release_font_caches();
    if (!error.empty()) {
      *reason = error + "; nothing was shown";
      return false;
    }
    for (const std::string& line : UnknownFontNotes(run.summary(), settings_)) note(line);
    if (run.summary().pages.empty()) note("view:: no page: the stream puts nothing on paper");
    return true;
  }

 private:
  RenderSettings settings_;
  const render::RenderModule* render_ = nullptr;
};

}  // namespace

std::unique_ptr<JobDestination> MakeViewDestination(const std::string& value,
                                                    RenderSettings settings, std::string* why) {
  if (!value.empty()) {
    *why = "view: takes nothing after the colon";
    return nullptr;
  }
  if (isatty(STDOUT_FILENO) == 0) {
    *why = "the standard output is not a terminal, where view: shows the pages";
    return nullptr;
  }
  return std::make_unique<ViewDestination>(std::move(settings));
}

}  // namespace talven::printers
