#include "disklabel/label_test_support.h"

#include <cstdio>

namespace talven::testing {

std::string E(std::string_view command) { return "\x1b" + std::string(command); }

std::string Answers(std::initializer_list<std::string_view> answers) {
  std::string keys;
  for (std::string_view answer : answers) keys += std::string(answer) + "\r";
  return keys;
}

std::string ListingLine(std::string_view name, std::string_view extension, long size,
                        std::string_view date) {
  char line[80];
  std::snprintf(line, sizeof line, "%-8.*s %-3.*s%10ld %8.*s  12:00p",
                static_cast<int>(name.size()), name.data(), static_cast<int>(extension.size()),
                extension.data(), size, static_cast<int>(date.size()), date.data());
  return line;
}

std::string ListingFile(const std::vector<std::string>& entries) {
  std::string file = "\r\n Volume in drive B has no label\r\n Directory of  B:\\\r\n\r\n";
  for (const std::string& entry : entries) file += entry + "\r\n";
  file += "       " + std::to_string(entries.size()) + " File(s)    123904 bytes free\r\n";
  return file;
}

std::string Name12(std::string_view name, std::string_view extension) {
  std::string padded(name);
  padded.resize(8, ' ');
  padded += ' ';
  padded += extension;
  padded.resize(12, ' ');
  return padded;
}

}  // namespace talven::testing
