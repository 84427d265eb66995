#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace talven::testing {

/// A printer command as the label maker sends it: the escape character, then the command text.
std::string E(std::string_view command);

/// Typed answers, each ended with Enter.
std::string Answers(std::initializer_list<std::string_view> answers);

/// One line of a saved directory listing: name in columns 1 to 8, extension in 10 to 12, the
/// size, the date with its hyphens in columns 26 and 29, the time.
std::string ListingLine(std::string_view name, std::string_view extension, long size = 1024,
                        std::string_view date = "1-02-90");

/// A whole listing file: header lines, the entry lines, the closing count line, CR LF each.
std::string ListingFile(const std::vector<std::string>& entries);

/// The 12-character file name of a listing entry, as the label prints it.
std::string Name12(std::string_view name, std::string_view extension = "");

/// FNUM holding title font 5 and exit font 0.
inline constexpr std::string_view kFonts5And0 = "\"5\"\r\n\"0\"\r\n";

}  // namespace talven::testing
