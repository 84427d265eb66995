#include "tools/talven_dir/dos_names.h"

#include <set>
#include <string>

namespace talven::tools {
namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;

bool AllowedInDosName(char c) {
  static constexpr std::string_view kSigns = "!#$%&'()-@^_`{}~";
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kSigns.find(c) != std::string_view::npos;
}

/// Capitals, blanks and dots dropped, every other sign DOS does not allow made "_". Returns
/// whether nothing but the case changed.
bool Clean(std::string_view part, std::string* cleaned) {
  bool exact = true;
  for (char c : part) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ' ' || c == '.') {
      exact = false;
      continue;
    }
    if (!AllowedInDosName(c)) {
      c = '_';
      exact = false;
    }
    cleaned->push_back(c);
  }
  return exact;
}

std::string Key(const DosName& name) { return name.base + "." + name.extension; }

}  // namespace

std::vector<DosName> ShortNames(const std::vector<std::string>& names) {
  std::vector<DosName> result;
  std::vector<bool> exact;
  for (const std::string& name : names) {
    // The extension follows the last dot; a leading dot does not start one.
    size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos) dot = name.size();
    std::string_view whole(name);
    DosName dos;
    bool unchanged = Clean(whole.substr(0, dot), &dos.base);
    if (dot < name.size()) unchanged = Clean(whole.substr(dot + 1), &dos.extension) && unchanged;
    if (dos.base.empty()) {
      dos.base = "_";
      unchanged = false;
    }
    unchanged =
        unchanged && dos.base.size() <= kBaseLength && dos.extension.size() <= kExtensionLength;
    if (dos.extension.size() > kExtensionLength) dos.extension.resize(kExtensionLength);
    result.push_back(dos);
    exact.push_back(unchanged);
  }

  // Names that already fit keep them, whatever stands before them; the first of two names that
  // differ only in case keeps it.
  std::set<std::string> taken;
  std::vector<bool> placed(result.size(), false);
  for (size_t i = 0; i < result.size(); ++i) {
    if (exact[i] && taken.insert(Key(result[i])).second) placed[i] = true;
  }
  for (size_t i = 0; i < result.size(); ++i) {
    if (placed[i]) continue;
    std::string stem = result[i].base;
    for (int n = 1;; ++n) {
      std::string tail = "~" + std::to_string(n);
      result[i].base = stem.substr(0, kBaseLength - tail.size()) + tail;
      if (taken.insert(Key(result[i])).second) break;
    }
  }
  return result;
}

}  // namespace talven::tools
