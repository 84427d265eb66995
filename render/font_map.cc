/*
 * Reads a text table of fonts into a map by font ID, one font to a line, with '#' starting a
 * comment. ParseFontMap cuts out the lines and splits them into words, which ParseFont checks from
 * left to right. The first bad line ends the parsing with its number in the error, and the fonts
 * of the lines before it stay in the map.
 */
#include "render/font_map.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace talven::render {
namespace {

constexpr int kMaxFontId = 32767;

template <typename T>
bool ReadNumber(const std::string& token, T& out) {
  const char* end = token.data() + token.size();
  auto [ptr, ec] = std::from_chars(token.data(), end, out);
  return ec == std::errc() && ptr == end;
}

std::vector<std::string> Words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

/// Parses one line's words into `face`; returns an error text or nothing.
std::string ParseFont(const std::vector<std::string>& words, int& id, FontFace& face) {
  if (!ReadNumber(words[0], id) || id < 0 || id > kMaxFontId) {
    return "font ID must be a whole number from 0 to 32767";
  }
  if (words.size() < 2) return "spacing missing (fixed or proportional)";
  // Index of the height, which a fixed font's pitch moves to 3: "5 fixed 10 12 3 DejaVu Sans"
  // gives pitch 10, height 12, weight 3 and the family from the last two words.
  size_t next = 2;
  if (words[1] == "fixed") {
    face.proportional = false;
    if (words.size() < 3 || !ReadNumber(words[2], face.pitch) || face.pitch <= 0 ||
        face.pitch > 100) {
      return "pitch must be a number of characters per inch above 0 and up to 100";
    }
    next = 3;
  } else if (words[1] == "proportional") {
    face.proportional = true;
  } else {
    return "spacing must be fixed or proportional";
  }
  if (words.size() <= next || !ReadNumber(words[next], face.points) || face.points <= 0 ||
      face.points > 999.75) {
    return "height must be a number of points above 0 and up to 999.75";
  }
  ++next;
  if (words.size() > next && ReadNumber(words[next], face.weight)) {
    // A family name that begins with a whole number needs a weight in front of it, or that number
    // is taken as the weight.
    if (face.weight < -7 || face.weight > 7) return "stroke weight must be from -7 to 7";
    ++next;
  }
  for (; next < words.size(); ++next) {
    if (!face.family.empty()) face.family += ' ';
    face.family += words[next];
  }
  return {};
}

}  // namespace

bool ParseFontMap(std::string_view text, FontMap& map, std::string& error) {
  int line_number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline leaves the text empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    line = line.substr(0, line.find('#'));
    const std::vector<std::string> words = Words(line);
    // ParseFont reads the first word unchecked, so a line without words must not reach it.
    if (words.empty()) continue;
    int id = 0;
    FontFace face;
    if (std::string problem = ParseFont(words, id, face); !problem.empty()) {
      error = "line " + std::to_string(line_number) + ": " + problem;
      return false;
    }
    // A later line with the same ID replaces the earlier font.
    map[id] = face;
  }
  return true;
}

}  // namespace talven::render
