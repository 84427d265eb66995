/*
 * Turns one print stream into a PNG file per page or a single PDF, and reports the outcome in a
 * log. RunPreview reads the stream and the font map first, so bad input ends it before an output
 * is made or an old file removed. The interpreter then draws through the canvas into the chosen
 * PageOutput, whose Close puts the files in place before pages of earlier runs are removed. The
 * summary comes last, built from the interpreter's page records and the output's file names.
 */
#include "tools/preview/run_preview.h"

#include <memory>
#include <new>
#include <sstream>

#include "platform/files/bounded_read.h"
#include "platform/signals/held_stop_signals.h"
#include "render/cairo_canvas.h"
#include "render/font_map.h"
#include "render/page_output.h"
#include "render/pcl_interpreter.h"
#include "render/pcl_parser.h"
#include "tools/preview/replacing_page_file.h"

namespace talven::preview {

int ReadPreviewInput(const PreviewOptions& options, std::string& stream, render::FontMap& fonts,
                     std::ostream& log) {
  // "-" is standard input, as for other programs.
  const std::string path = options.input == "-" ? "/dev/stdin" : options.input;
  // An empty answer means that the file was read. The message names options.input and not `path`,
  // so standard input given as "-" is shown as "-".
  if (const std::string why = files::ReadBoundedFile(
          path, kMostInputBytes, files::ReadSource::kRegularFileOrPipe, &stream);
      !why.empty()) {
    log << "talven-preview: " << options.input << ": " << why << "\n";
    return 1;
  }
  if (!options.fonts.empty()) {
    std::string text;
    std::string error;
    if (const std::string why = files::ReadBoundedFile(options.fonts, render::kMostFontMapBytes,
                                                       files::ReadSource::kRegularFileOnly, &text);
        !why.empty()) {
      log << "talven-preview: cannot read the font map " << options.fonts << ": " << why << "\n";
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
  return 0;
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

int WriteSummary(const render::PclInterpreter& interpreter, const std::vector<std::string>& files,
                 const PreviewOptions& options, std::ostream& log) {
  const auto& pages = interpreter.pages();
  for (size_t i = 0; i < pages.size(); ++i) {
    log << PageLine(i + 1, pages[i]);
    // Equal counts mean one file per page, or a PDF of a single page. A PDF of three pages is one
    // file for three lines, so its name follows once, after them.
    if (files.size() == pages.size()) log << " -> " << files[i];
    log << "\n";
    for (const std::string& line : render::OutsideLines(pages[i])) log << "  " << line << "\n";
  }
  if (pages.empty()) log << "talven-preview: no page: the stream puts nothing on paper\n";
  if (files.size() == 1 && pages.size() > 1) log << "written to " << files[0] << "\n";
  for (const int id : interpreter.unknown_font_ids()) {
    log << "talven-preview: font ID " << id << " is not in the font map"
        << (options.fonts.empty() ? "" : " " + options.fonts) << ": the font before it was kept\n";
  }
  for (const std::string& note : interpreter.Notes()) log << "talven-preview: " << note << "\n";
  if (interpreter.stopped_at_page_limit()) {
    log << "talven-preview: stopped after " << options.max_pages
        << " pages (--max-pages): the rest of the stream is not drawn\n";
    // The pages up to the limit are in place by now; the status still tells the caller that the
    // output is incomplete.
    return 1;
  }
  return 0;
}

int RunPreview(const PreviewOptions& options, std::ostream& log) {
  std::string stream;
  render::FontMap fonts;
  if (const int status = ReadPreviewInput(options, stream, fonts, log)) return status;

  std::unique_ptr<render::PageOutput> output;
  // An output name without this ending gets a PDF.
  const bool png = HasSuffix(options.output, ".png");
  if (png) {
    RemoveStalePageTemporaries(options.output);
    output = std::make_unique<render::PngPages>(options.output, options.dpi, ReplacingPageFiles(),
                                                options.jobs);
  } else {
    output = std::make_unique<render::PdfDocument>(options.output, ReplacingPageFiles());
  }
  // The order of declaration matters: locals are destroyed in reverse, so the output outlives the
  // canvas that was given it, and the canvas outlives the interpreter.
  render::CairoCanvas canvas(*output, options.grid);
  render::PclInterpreter interpreter(canvas, options.paper, fonts);
  interpreter.SetPageLimit(options.max_pages);
  bool closed = false;
  try {
    interpreter.Run(stream);
    // A stop while the pages are put in place waits for the last of them: all or none.
    signals::HeldStopSignals held;
    closed = output->Close();
    // Only after a successful Close, since a failed run must not take away the pages of an earlier
    // one. `held` lasts to the end of the try block, so a stop waits for this removal too.
    if (closed && png) RemoveEarlierPages(options.output, output->files().size());
  } catch (const std::bad_alloc&) {
    log << "talven-preview: there is not enough memory to draw the pages: no file written\n";
    return 1;
  }
  if (!closed) {
    log << "talven-preview: " << output->error() << "\n";
    return 1;
  }
  return WriteSummary(interpreter, output->files(), options, log);
}

}  // namespace talven::preview
