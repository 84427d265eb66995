#include "tools/talven_dir/dos_names.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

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
  std::unordered_set<std::string> taken;
  std::vector<bool> placed(result.size(), false);
  for (size_t i = 0; i < result.size(); ++i) {
    if (exact[i] && taken.insert(Key(result[i])).second) placed[i] = true;
  }
  // The others take the lowest free number. A number of d digits leaves 7 - d letters of the
  // stem, so names whose stems begin alike try the same candidates; each (digits, letters,
  // extension) remembers the first number not yet found taken, and numbers found taken stay
  // taken, so every candidate is tried at most once in all and a folder of names that share a
  // prefix takes linear time.
  std::unordered_map<std::string, unsigned long> next_free;
  for (size_t i = 0; i < result.size(); ++i) {
    if (placed[i]) continue;
    const std::string stem = result[i].base;
    unsigned long first = 1;
    for (size_t digits = 1;; ++digits, first *= 10) {
      size_t letters = digits + 1 < kBaseLength ? kBaseLength - 1 - digits : 0;
      std::string group =
          std::to_string(digits) + "/" + stem.substr(0, letters) + "." + result[i].extension;
      unsigned long& n = next_free.try_emplace(group, first).first->second;
      bool found = false;
      for (; n < first * 10; ++n) {
        result[i].base = stem.substr(0, letters) + "~" + std::to_string(n);
        if (taken.insert(Key(result[i])).second) {
          found = true;
          ++n;
          break;
        }
      }
      if (found) break;
    }
  }
  return result;
}

}  // namespace talven::tools
