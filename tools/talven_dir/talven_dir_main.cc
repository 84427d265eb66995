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
#include <vector>

#include "common/command_line.h"
#include "platform/files/posix_disk_writer.h"
#include "talven_version.h"
#include "tools/talven_dir/directory_reader.h"
#include "tools/talven_dir/listing_format.h"

namespace {

constexpr const char kName[] = "talven-dir";

constexpr const char kHelp[] =
    "Usage: talven-dir [--] DIRECTORY [OUTPUT]\n"
    "Writes the listing of DIRECTORY in the layout of a DOS directory listing, for\n"
    "the disk-label makers VELDRA5 and VELDRA1, which read it as the file KWF of\n"
    "drive B (the directory named by TALVEN_DRIVE_B). Without OUTPUT the listing\n"
    "goes to standard output; OUTPUT is replaced only once the listing is whole.\n"
    "\n"
    "Names that do not fit the DOS form of 8 characters and an extension of 3 are\n"
    "shortened like LONGFI~1.TXT; the same directory always gives the same names.\n"
    "Hidden entries (names that begin with a dot) are left out. Lines end with\n"
    "CR LF.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and the licence, and exit\n"
    "  --             ends the options: a DIRECTORY that begins with - follows it\n"
    "\n"
    "The manual: man talven-dir.\n";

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
  const talven::CommandLine line =
      talven::ReadCommandLine(std::vector<std::string_view>(argv + 1, argv + argc), 1, 2);
  switch (line.action) {
    case talven::CommandLine::Action::kHelp:
      std::cout << kHelp << talven::ReportLine() << talven::VersionLine(kName);
      return 0;
    case talven::CommandLine::Action::kVersion:
      std::cout << talven::VersionText(kName);
      return 0;
    case talven::CommandLine::Action::kUsageError:
      std::cerr << kName << ": " << line.error << "\n" << talven::TryHelpLine(kName);
      return 2;
    case talven::CommandLine::Action::kRun:
      break;
  }
  const std::string directory = line.operands[0];
  const std::string output = line.operands.size() == 2 ? line.operands[1] : "";

  signal(SIGXFSZ, SIG_IGN);  // past the file-size limit a write fails: the listing is not kept
  talven::tools::DirectoryContents contents;
  std::string message;
  if (!talven::tools::ReadDirectory(directory, &contents, &message)) {
    std::cerr << "talven-dir: " << message << "\n";
    return 1;
  }
  std::string text = talven::tools::ListingText(contents.entries, contents.free_bytes);

  if (output.empty()) {
    if (!WriteAll(STDOUT_FILENO, text)) {
      std::cerr << "talven-dir: cannot write the listing to standard output: "
                << std::strerror(errno) << "\n";
      return 1;
    }
    return 0;
  }
  if (!WriteListing(output, text, &message)) {
    std::cerr << "talven-dir: " << message << "\n";
    return 1;
  }
  return 0;
}
