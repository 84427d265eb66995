/*
 * Hands the renderer page files that take their names only on commit, and clears pages that
 * earlier runs left beside the output. The opener wraps a files::ReplacingWriter in a PageFile,
 * which takes the bytes, sets the finished page aside and then puts it in place, turning writer
 * errors into system error numbers. The two removal functions serve numbered PNG output: one
 * before a run writes its pages, the other once they are in place.
 */
#include "tools/preview/replacing_page_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/files/posix_disk_writer.h"
#include "platform/files/stale_temporaries.h"
#include "render/page_output.h"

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
    // EIO stands in when the writer failed without a system error, so that a failure never comes
    // back as 0, which means success.
    return writer_->system_error() != 0 ? writer_->system_error() : EIO;
  }

  std::unique_ptr<files::ReplacingWriter> writer_;
};

// Removes `path` when it is a regular file; false when nothing is there.
bool RemoveIfFile(const std::string& path) {
  struct stat st;
  // lstat looks at a link itself, not at its target, so a link is kept but still counts as
  // present.
  if (lstat(path.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode)) unlink(path.c_str());
  return true;
}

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

void RemoveStalePageTemporaries(const std::string& output) {
  const std::filesystem::path path(output);
  const std::string base = path.filename().string();
  const std::string stem = path.stem().string() + "-";
  const std::string extension = path.extension().string();
  const auto is_page = [&](std::string_view name) {
    if (name == base) return true;
    // The length test refuses "out-.png": 4 + 4 characters leave no digit, and all_of accepts an
    // empty range. "out-7.png" leaves "7".
    if (name.size() <= stem.size() + extension.size() || !name.starts_with(stem) ||
        !name.ends_with(extension)) {
      return false;
    }
    const std::string_view number =
        name.substr(stem.size(), name.size() - stem.size() - extension.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string folder = path.parent_path().string();
  files::RemoveStaleTemporaries(folder.empty() ? "." : folder, is_page);
}

void RemoveEarlierPages(const std::string& output, size_t pages) {
  if (pages == 0) return;
  if (pages > 1) RemoveIfFile(output);
  // After three pages the search starts at 4 and ends at the first number that is free; a link is
  // passed over and does not end it.
  for (size_t page = pages == 1 ? 1 : pages + 1;
       RemoveIfFile(render::NumberedPageName(output, page)); ++page) {
  }
}

}  // namespace talven::preview
