#include "tools/preview/replacing_page_file.h"

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/files/posix_disk_writer.h"

namespace talven::preview {
namespace {

class ReplacingPageFile : public render::PageFile {
 public:
  explicit ReplacingPageFile(std::unique_ptr<files::ReplacingWriter> writer)
      : writer_(std::move(writer)) {}

  int Write(std::string_view bytes) override { return Failure(writer_->Write(bytes)); }
  int Finish() override { return Failure(writer_->SetAside()); }
  int Commit() override { return Failure(writer_->Commit()); }

 private:
  // The system's error behind an error number of the writer.
  int Failure(int error) const {
    if (error == 0) return 0;
    return writer_->system_error() != 0 ? writer_->system_error() : EIO;
  }

  std::unique_ptr<files::ReplacingWriter> writer_;
};

}  // namespace

render::PageFileOpener ReplacingPageFiles() {
  return [](const std::string& path, std::string& reason) -> std::unique_ptr<render::PageFile> {
    std::unique_ptr<files::ReplacingWriter> writer;
    int system_error = 0;
    const files::ReplacingOptions options{files::TemporaryKind::kUnnamedWhereSupported,
                                          files::StopHandling::kEndsTheProgram};
    if (const int error = files::OpenReplacingWriter(path, options, &writer, &system_error)) {
      reason = files::FailureText(error, system_error);
      return nullptr;
    }
    return std::make_unique<ReplacingPageFile>(std::move(writer));
  };
}

}  // namespace talven::preview
