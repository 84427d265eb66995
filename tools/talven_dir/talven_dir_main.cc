// talven-dir DIRECTORY [OUTPUT]: writes the listing of a real directory in the layout of a DOS
// directory listing, so that the label maker can read it as B:KWF.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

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

// The listing replaces OUTPUT only when it is complete.
bool WriteListing(const std::string& output, const std::string& text, std::string* message) {
  std::string temporary = output + ".talven-dir-" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      *message = output + ": " + std::strerror(errno);
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    *message = output + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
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

  talven::tools::DirectoryContents contents;
  std::string message;
  if (!talven::tools::ReadDirectory(argv[1], &contents, &message)) {
    std::cerr << "talven-dir: " << message << "\n";
    return 1;
  }
  std::string text = talven::tools::ListingText(contents.entries, contents.free_bytes);

  if (argc == 2) {
    std::cout << text << std::flush;
    return std::cout ? 0 : 1;
  }
  if (!WriteListing(argv[2], text, &message)) {
    std::cerr << "talven-dir: " << message << "\n";
    return 1;
  }
  return 0;
}
