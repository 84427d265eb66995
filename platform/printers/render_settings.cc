/*
 * Loads the font map used for drawing and words the notes about font IDs it lacked.
 * LoadRenderSettings finds the file, reads it up to a size limit and parses it into the settings,
 * turning each failure into a message that names the path. UnknownFontNotes uses the stored path
 * to name the map.
 */
#include "platform/printers/render_settings.h"

#include <sys/stat.h>

#include "platform/files/bounded_read.h"

namespace talven::printers {
bool LoadRenderSettings(const files::FontMapPlaces& places, RenderSettings* settings,
                        std::string* error) {
  const std::string path = files::FindFontMap(places).path;
  if (path.empty()) return true;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "the font map " + path + " is not a readable file";
    return false;
  }
  std::string text;
  bool too_large = false;
  // An empty result means the read succeeded; too_large only picks the wording of the message.
  if (!files::ReadBoundedFile(path, render::kMostFontMapBytes, files::ReadSource::kRegularFileOnly,
                              &text, &too_large)
           .empty()) {
    *error = "the font map " + path +
             (too_large ? " is larger than " + files::LimitText(render::kMostFontMapBytes)
                        : " cannot be read");
    return false;
  }
  std::string why;
  if (!render::ParseFontMap(text, settings->fonts, why)) {
    *error = "the font map " + path + ", " + why;
    return false;
  }
  // Set only once parsing has succeeded, so a failed load leaves the earlier value in place.
  settings->fonts_file = path;
  return true;
}

std::vector<std::string> UnknownFontNotes(const render::RenderSummary& summary,
                                          const RenderSettings& settings) {
  std::vector<std::string> notes;
  const std::string map = settings.fonts_file.empty()
                              ? "the font map (there is none: see TALVEN_FONTS)"
                              : "the font map " + settings.fonts_file;
  for (const int id : summary.unknown_font_ids) {
    notes.push_back("font ID " + std::to_string(id) + " is not in " + map +
                    ": the font before it was kept");
  }
  return notes;
}

}  // namespace talven::printers
