#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

struct FT_LibraryRec_;

namespace talven::render {

/// The font faces one canvas draws with, each found by family and weight as cairo's own
/// family selection finds it. With `own_files`, each is read by a font library of the set's
/// own (the same file, the same loading flags, the same pixels): cairo shares a scaled font,
/// its glyph cache and its lock among all who draw a face at a size, and faces of their own
/// give canvases drawing at once on several threads scaled fonts of their own. Without, they
/// are cairo's own faces, which every canvas of the process shares.
class FontFaces {
 public:
  explicit FontFaces(bool own_files);
  ~FontFaces();
  FontFaces(const FontFaces&) = delete;
  FontFaces& operator=(const FontFaces&) = delete;
  /// The face of `family`, bold or of medium weight; owned by this set.
  cairo_font_face_t* Face(const std::string& family, bool bold);
  /// What the canvas measured of each face (family, bold), kept with the faces.
  std::map<std::pair<std::string, bool>, double>& natural_advances() { return natural_advances_; }
  /// What the canvas measured of each character of a proportional face (family, bold, points,
  /// character), kept with the faces: a page measures the same few characters again and again.
  std::map<std::tuple<std::string, bool, double, uint8_t>, double>& proportional_advances() {
    return proportional_advances_;
  }

 private:
  std::shared_ptr<FT_LibraryRec_> library_;  // null: faces as cairo selects them
  std::map<std::pair<std::string, bool>, double> natural_advances_;
  std::map<std::tuple<std::string, bool, double, uint8_t>, double> proportional_advances_;
  std::map<std::pair<std::string, bool>, cairo_font_face_t*> faces_;
};

/// Sets of faces that canvases take while they draw and give back, so that the glyphs a thread
/// drew for one page are at hand for the next.
class FontFaceSets {
 public:
  /// A set (of faces of its own files) that no other canvas has now; a new one when all are
  /// taken.
  std::unique_ptr<FontFaces> Take();
  void Give(std::unique_ptr<FontFaces> faces);

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<FontFaces>> free_;
};

}  // namespace talven::render
