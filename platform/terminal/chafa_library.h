#pragma once

// The functions of libchafa that draw pictures in the terminal, loaded when the first picture is
// drawn: linked in, libchafa and GLib would make every start of the suite's programs slower,
// whatever the printer.
#include <chafa.h>

#include <string>

namespace talven::terminal {

#define TALVEN_CHAFA_FUNCTIONS(X)                  \
  X(chafa_canvas_config_new)                       \
  X(chafa_canvas_config_unref)                     \
  X(chafa_canvas_config_set_canvas_mode)           \
  X(chafa_canvas_config_set_cell_geometry)         \
  X(chafa_canvas_config_set_bg_color)              \
  X(chafa_canvas_config_set_dither_mode)           \
  X(chafa_canvas_config_set_fg_color)              \
  X(chafa_canvas_config_set_geometry)              \
  X(chafa_canvas_config_set_pixel_mode)            \
  X(chafa_canvas_config_set_preprocessing_enabled) \
  X(chafa_canvas_config_set_symbol_map)            \
  X(chafa_canvas_draw_all_pixels)                  \
  X(chafa_canvas_new)                              \
  X(chafa_canvas_print)                            \
  X(chafa_canvas_unref)                            \
  X(chafa_symbol_map_add_by_tags)                  \
  X(chafa_symbol_map_new)                          \
  X(chafa_symbol_map_remove_by_range)              \
  X(chafa_symbol_map_unref)                        \
  X(chafa_term_db_get_default)                     \
  X(chafa_term_db_get_fallback_info)               \
  X(chafa_term_info_unref)                         \
  X(g_string_free)

/// Pointers to the functions of TALVEN_CHAFA_FUNCTIONS, each named as the function.
struct ChafaLibrary {
#define TALVEN_CHAFA_MEMBER(name) decltype(&::name) name = nullptr;
  TALVEN_CHAFA_FUNCTIONS(TALVEN_CHAFA_MEMBER)
#undef TALVEN_CHAFA_MEMBER
};

/// Loads libchafa (libchafa.so.0) the first time and keeps it loaded; null with the reason in
/// `*message` when it or one of its functions is missing.
const ChafaLibrary* LoadChafaLibrary(std::string* message);

}  // namespace talven::terminal
