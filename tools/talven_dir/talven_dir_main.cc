// talven-dir DIRECTORY [OUTPUT]: writes the listing of a real directory in the layout of a DOS
// directory listing, so that the label maker can read it as B:KWF.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/posix_disk_writer.h"
#include "talven_version.h"
#include "tools/talven_dir/directory_reader.h"
#include "tools/talven_dir/listing_format.h"

namespace {

constexpr const char kUsage[] = "usage: talven-dir DIRECTORY [OUTPUT]\n";
constexpr const char kName[] = "talven-dir";

constexpr const char kHelp[] =
    "usage: talven-dir DIRECTORY [OUTPUT]\n"
    "\n"
    "Writes the listing of DIRECTORY in the layout of a DOS directory listing, for the disk-label\n"
    "makers VELDRA5 and VELDRA1, which read it as the file KWF of drive B (the directory named by\n"
    "TALVEN_DRIVE_B). Without OUTPUT the listing goes to standard output.\n"
    "\n"
    "Names that do not fit the DOS form of 8 characters and an extension of 3 are shortened like\n"
    "LONGFI~1.TXT; the same directory always gives the same names. Hidden entries (names that\n"
    "begin with a dot) are left out. Lines end with CR LF.\n"
    "\n"
    "talven-dir --version shows the version. The manual: man talven-dir.\n";

// Writes all of `text` to `fd`; false with errno set when the system refuses.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    text.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

// The listing replaces OUTPUT only when it is complete, as the data files are saved: through a
// link to the file it points to, keeping that file's mode, owner and group, and never leaving a
// new version behind (the stop signals wait until it is in place or gone).
bool WriteListing(const std::string& output, const std::string& text, std::string* message) {
  std::unique_ptr<talven::files::ReplacingWriter> writer;
  int system_error = 0;
  if (int error = talven::files::OpenReplacingWriter(output, {}, &writer, &system_error)) {
    *message = "cannot create a file beside " + output + ": " +
               talven::files::FailureText(error, system_error);
    return false;
  }
  int error = writer->Write(text);
  if (error == 0) error = writer->Commit();
  if (error != 0) {
    *message =
        "cannot write " + output + ": " + talven::files::FailureText(error, writer->system_error());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << kHelp << talven::VersionLine(kName);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << talven::VersionLine(kName);
    return 0;
  }
  if (argc < 2 || argc > 3 || argv[1][0] == '\0' || (argc == 3 && argv[2][0] == '\0')) {
    std::cerr << kUsage;
    return 2;
  }

  signal(SIGXFSZ, SIG_IGN);  // past the file-size limit a write fails: the listing is not kept
  talven::tools::DirectoryContents contents;
  std::string message;
  if (!talven::tools::ReadDirectory(argv[1], &contents, &message)) {
    std::cerr << "talven-dir: " << message << "\n";
    return 1;
  }
  std::string text = talven::tools::ListingText(contents.entries, contents.free_bytes);

  if (argc == 2) {
    if (!WriteAll(STDOUT_FILENO, text)) {
      std::cerr << "talven-dir: cannot write the listing to standard output: "
                << std::strerror(errno) << "\n";
      return 1;
    }
    return 0;
  }
  if (!WriteListing(argv[2], text, &message)) {
    std::cerr << "talven-dir: " << message << "\n";
    return 1;
  }
  return 0;
}
