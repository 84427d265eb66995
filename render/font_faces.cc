#include "render/font_faces.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>

#include <new>
#include FT_FREETYPE_H

namespace talven::render {
namespace {

const cairo_user_data_key_t kFaceKey{};

/// A face read by a set's library; both go once cairo is done with the face, which may be
/// after the set (cairo keeps scaled fonts for a while), the library with its last face.
struct LoadedFace {
  std::shared_ptr<FT_LibraryRec_> library;
  FT_Face face;
};

void DoneWithFace(void* data) {
  auto* loaded = static_cast<LoadedFace*>(data);
  FT_Done_Face(loaded->face);
  delete loaded;
}

/// The pattern that cairo's selection by family makes: the family, upright, bold or medium.
FcPattern* FamilyPattern(const std::string& family, bool bold) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  if (!FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str())) ||
      !FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN) ||
      !FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM)) {
    FcPatternDestroy(pattern);
    return nullptr;
  }
  return pattern;
}

bool PatternBool(FcPattern* pattern, const char* name, bool otherwise) {
  FcBool value = otherwise ? FcTrue : FcFalse;
  if (FcPatternGetBool(pattern, name, 0, &value) != FcResultMatch) return otherwise;
  return value != FcFalse;
}

/// How cairo loads the glyphs of a font that fontconfig resolved, as it does for a face
/// selected by family: embedded bitmaps only when hinted, forced autohinting, vertical layout.
int LoadFlags(FcPattern* resolved) {
  int flags = FT_LOAD_DEFAULT;
  if (PatternBool(resolved, FC_ANTIALIAS, true)) {
    int style = FC_HINT_FULL;
    if (FcPatternGetInteger(resolved, FC_HINT_STYLE, 0, &style) != FcResultMatch) {
      style = FC_HINT_FULL;
    }
    if (!PatternBool(resolved, FC_HINTING, true)) style = FC_HINT_NONE;
    const bool bitmap = style != FC_HINT_NONE && PatternBool(resolved, FC_EMBEDDED_BITMAP, false);
    if (!bitmap) flags |= FT_LOAD_NO_BITMAP;
  }
  if (PatternBool(resolved, FC_AUTOHINT, false)) flags |= FT_LOAD_FORCE_AUTOHINT;
  if (PatternBool(resolved, FC_VERTICAL_LAYOUT, false)) flags |= FT_LOAD_VERTICAL_LAYOUT;
  return flags;
}

/// The face of `family` read by `library`, resolved as cairo resolves a face selected by
/// family when it draws with `options`; null when fontconfig finds no file.
cairo_font_face_t* LoadFace(const std::shared_ptr<FT_LibraryRec_>& library,
                            const std::string& family, bool bold,
                            const cairo_font_options_t* options) {
  FcPattern* pattern = FamilyPattern(family, bold);
  if (pattern == nullptr) return nullptr;
  FcPattern* resolved = nullptr;
  if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
    cairo_ft_font_options_substitute(options, pattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    resolved = FcFontMatch(nullptr, pattern, &result);
  }
  FcPatternDestroy(pattern);
  if (resolved == nullptr) return nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  FT_Face face = nullptr;
  if (FcPatternGetString(resolved, FC_FILE, 0, &file) != FcResultMatch ||
      FcPatternGetInteger(resolved, FC_INDEX, 0, &index) != FcResultMatch ||
      FT_New_Face(library.get(), reinterpret_cast<const char*>(file), index, &face) != 0) {
    FcPatternDestroy(resolved);
    return nullptr;
  }
  const int flags = LoadFlags(resolved);
  const bool embolden = PatternBool(resolved, FC_EMBOLDEN, false);
  FcPatternDestroy(resolved);
  cairo_font_face_t* font_face = cairo_ft_font_face_create_for_ft_face(face, flags);
  auto* loaded = new (std::nothrow) LoadedFace{library, face};
  if (loaded == nullptr || cairo_font_face_set_user_data(font_face, &kFaceKey, loaded,
                                                         DoneWithFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(font_face);
    FT_Done_Face(face);
    delete loaded;
    return nullptr;
  }
  if (embolden) cairo_ft_font_face_set_synthesize(font_face, CAIRO_FT_SYNTHESIZE_BOLD);
  return font_face;
}

}  // namespace

FontFaces::FontFaces(bool own_files) {
  FT_Library library = nullptr;
  if (own_files && FT_Init_FreeType(&library) == 0) library_.reset(library, FT_Done_FreeType);
}

FontFaces::~FontFaces() {
  // The faces that cairo keeps hold the library on.
  for (const auto& [key, face] : faces_) cairo_font_face_destroy(face);
}

cairo_font_face_t* FontFaces::Face(const std::string& family, bool bold) {
  const auto key = std::make_pair(family, bold);
  if (const auto found = faces_.find(key); found != faces_.end()) return found->second;
  cairo_font_face_t* face = nullptr;
  if (library_ != nullptr) {
    // The options every canvas draws with (see CairoCanvas): they take part in resolving.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    face = LoadFace(library_, family, bold, options);
    cairo_font_options_destroy(options);
  }
  if (face == nullptr) {
    // Cairo's own selection (also when there is no font file or no memory: it then fails as
    // cairo's objects do).
    face = cairo_toy_font_face_create(family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                                      bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }
  faces_.emplace(key, face);
  return face;
}

std::unique_ptr<FontFaces> FontFaceSets::Take() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!free_.empty()) {
      std::unique_ptr<FontFaces> faces = std::move(free_.back());
      free_.pop_back();
      return faces;
    }
  }
  return std::make_unique<FontFaces>(/*own_files=*/true);
}

void FontFaceSets::Give(std::unique_ptr<FontFaces> faces) {
  std::lock_guard<std::mutex> lock(mutex_);
  free_.push_back(std::move(faces));
}

}  // namespace talven::render
