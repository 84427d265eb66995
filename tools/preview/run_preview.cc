#include "tools/preview/run_preview.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>

#include "platform/signals/held_stop_signals.h"
#include "render/cairo_canvas.h"
#include "render/font_map.h"
#include "render/page_output.h"
#include "render/pcl_interpreter.h"
#include "render/pcl_parser.h"
#include "tools/preview/replacing_page_file.h"

namespace talven::preview {
namespace {

bool ReadWholeFile(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string PageLine(size_t number, const render::PageSummary& page) {
  std::ostringstream line;
  line << "page " << number << ": " << page.characters << " characters, " << page.raster_rows
       << " raster rows";
  if (!page.palette.empty()) line << " in colour (" << page.palette << " planes)";
  if (page.fills > 0) line << ", " << page.fills << " area fills";
  line << (page.ejected ? "" : " (not ejected: the stream ends on this page)");
  return line.str();
}

}  // namespace

int RunPreview(const PreviewOptions& options, std::ostream& log) {
  std::string stream;
  if (!ReadWholeFile(options.input, stream)) {
    log << "talven-preview: cannot read " << options.input << "\n";
    return 1;
  }
  render::FontMap fonts;
  if (!options.fonts.empty()) {
    std::string text;
    std::string error;
    if (!ReadWholeFile(options.fonts, text)) {
      log << "talven-preview: cannot read the font map " << options.fonts << "\n";
      return 1;
    }
    if (!render::ParseFontMap(text, fonts, error)) {
      log << "talven-preview: " << options.fonts << " " << error << "\n";
      return 1;
    }
  }

  if (render::IsPclXlStream(stream)) {
    log << "talven-preview: " << options.input
        << " is a PCL XL stream, which a DeskJet-class printer does not read: nothing drawn\n";
    return 1;
  }

  std::unique_ptr<render::PageOutput> output;
  if (HasSuffix(options.output, ".png")) {
    output = std::make_unique<render::PngPages>(options.output, options.dpi, ReplacingPageFiles(),
                                                options.jobs);
  } else {
    output = std::make_unique<render::PdfDocument>(options.output, ReplacingPageFiles());
  }
  render::CairoCanvas canvas(*output, options.grid);
  render::PclInterpreter interpreter(canvas, options.paper, fonts);
  interpreter.SetPageLimit(options.max_pages);
  bool closed = false;
  try {
    interpreter.Run(stream);
    // A stop while the pages are put in place waits for the last of them: all or none.
    signals::HeldStopSignals held;
    closed = output->Close();
  } catch (const std::bad_alloc&) {
    log << "talven-preview: there is not enough memory to draw the pages: no file written\n";
    return 1;
  }
  if (!closed) {
    log << "talven-preview: " << output->error() << "\n";
    return 1;
  }

  const auto& pages = interpreter.pages();
  const auto& files = output->files();
  for (size_t i = 0; i < pages.size(); ++i) {
    log << PageLine(i + 1, pages[i]);
    if (files.size() == pages.size()) log << " -> " << files[i];
    log << "\n";
    for (const std::string& line : render::OutsideLines(pages[i])) log << "  " << line << "\n";
  }
  if (pages.empty()) log << "no page: the stream puts nothing on paper\n";
  if (files.size() == 1 && pages.size() > 1) log << "written to " << files[0] << "\n";
  for (const int id : interpreter.unknown_font_ids()) {
    log << "font ID " << id << " is not in the font map: the font before it was kept\n";
  }
  for (const std::string& note : interpreter.Notes()) log << note << "\n";
  if (interpreter.stopped_at_page_limit()) {
    log << "talven-preview: stopped after " << options.max_pages
        << " pages (--max-pages): the rest of the stream is not drawn\n";
    return 1;
  }
  return 0;
}

}  // namespace talven::preview
