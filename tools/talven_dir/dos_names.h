#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talven::tools {

/// A name in the 8.3 form of a DOS directory: up to 8 characters and an extension of up to 3,
/// capital letters, digits and the few signs DOS allows.
struct DosName {
  std::string base;
  std::string extension;

  bool operator==(const DosName&) const = default;
};

/// The DOS names of a directory's entries, in the order given. A name that already fits 8.3
/// keeps its letters (in capitals); any other is cleaned and shortened to its first letters,
/// "~" and a number, like "LONGFI~1.TXT". The numbers count up in the order given among names
/// that shorten alike, so the same directory always gives the same names, and no two entries
/// get the same one.
std::vector<DosName> ShortNames(const std::vector<std::string>& names);

}  // namespace talven::tools
