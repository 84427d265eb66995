#include "platform/printers/pdf_target.h"

#include <memory>
#include <new>

#include "common/disk.h"
#include "common/run_error.h"
#include "platform/files/errno_map.h"
#include "platform/files/posix_disk_writer.h"
#include "platform/printers/paper_size.h"
#include "platform/printers/render_module_loader.h"
#include "platform/printers/shown_setting.h"

namespace talven::printers {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The document is written as the data files are: a new version beside the old file, put in
// place only when complete, with the old file's mode, through a link to the file it names.
class PdfDestination : public JobDestination {
 public:
  PdfDestination(std::string path, RenderSettings settings)
      : path_(std::move(path)), settings_(std::move(settings)) {}

  std::string Name() const override { return ShownSetting("pdf:" + path_); }

  PrinterStatus Open(std::string* reason) override {
    render_ = LoadRenderModule(reason);
    if (render_ == nullptr) return PrinterStatus::kIoError;
    // Whether the file can be written is found out at the first statement; the writing waits
    // for the end of the run, as a writer holds the stop signals back while it exists.
    std::unique_ptr<DiskWriter> probe;
    if (int error = files::OpenReplacingWriter(path_, files::TemporaryKind::kUnnamedWhereSupported,
                                               &probe)) {
      *reason =
          "cannot write in " + ShownSetting(FolderOf(path_)) + ": " + files::FileErrorText(error);
      return error == err::kDiskFull ? PrinterStatus::kOutOfPaper : PrinterStatus::kIoError;
    }
    return PrinterStatus::kOk;
  }

  bool Deliver(std::string_view stream, const NoteLine& note, std::string* reason) override {
    render::RenderSummary summary;
    std::string pdf;
    bool out_of_memory = false;
    try {
      pdf = render_->render_pdf(stream, PaperOf(settings_.paper.name), settings_.fonts, &summary);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
    // The run draws once: its font caches go now, so that leak checkers see a clean exit.
    render_->release_font_caches();
    if (out_of_memory) {
      *reason = "there was not enough memory to draw the pages; nothing was kept";
      return false;
    }
    if (!settings_.paper.note.empty()) note(Name() + ": " + settings_.paper.note);
    for (const std::string& line : OutsideNotes(summary, Name())) note(line);
    for (const std::string& line : UnknownFontNotes(summary, settings_)) note(line);
    if (summary.pages.empty()) {
      note(Name() + ": no page: the stream puts nothing on paper; " + ShownSetting(path_) +
           " was left as it was");
      return true;
    }
    if (pdf.empty()) {
      *reason = "the PDF could not be made; nothing was kept";
      return false;
    }
    std::unique_ptr<DiskWriter> writer;
    int error =
        files::OpenReplacingWriter(path_, files::TemporaryKind::kUnnamedWhereSupported, &writer);
    if (error == 0) error = writer->Write(pdf);
    if (error == 0) error = writer->Commit();
    if (error != 0) {
      *reason = "cannot write " + ShownSetting(path_) + ": " + files::FileErrorText(error) +
                "; nothing was kept";
      return false;
    }
    return true;
  }

 private:
  std::string path_;
  RenderSettings settings_;
  const render::RenderModule* render_ = nullptr;
};

}  // namespace

std::unique_ptr<JobDestination> MakePdfDestination(std::string path, RenderSettings settings) {
  return std::make_unique<PdfDestination>(std::move(path), std::move(settings));
}

}  // namespace talven::printers
