#include "platform/terminal/terminal_picture.h"

#include <algorithm>
#include <memory>

#include "platform/terminal/chafa_library.h"

namespace talven::terminal {
namespace {

// The library, once CanDrawPictures has loaded it.
const ChafaLibrary& Lib() {
  std::string ignored;
  return *LoadChafaLibrary(&ignored);
}

constexpr int kCellDotsAcross = 2;
constexpr int kCellDotsDown = 4;
constexpr int kSixelBand = 6;

struct ConfigUnref {
  void operator()(ChafaCanvasConfig* config) const { Lib().chafa_canvas_config_unref(config); }
};
struct CanvasUnref {
  void operator()(ChafaCanvas* canvas) const { Lib().chafa_canvas_unref(canvas); }
};
struct SymbolMapUnref {
  void operator()(ChafaSymbolMap* map) const { Lib().chafa_symbol_map_unref(map); }
};

// The codes the canvas prints for a terminal that knows every form; the symbols' lines are
// joined by CR LF, as the terminal is in raw mode.
std::string Print(ChafaCanvas* canvas) {
  ChafaTermInfo* info = Lib().chafa_term_db_get_fallback_info(Lib().chafa_term_db_get_default());
  GString* printed = Lib().chafa_canvas_print(canvas, info);
  Lib().chafa_term_info_unref(info);
  std::string codes;
  codes.reserve(printed->len);
  for (gsize i = 0; i < printed->len; ++i) {
    if (printed->str[i] == '\n') codes += '\r';
    codes += printed->str[i];
  }
  Lib().g_string_free(printed, TRUE);
  return codes;
}

// `picture` scaled to `width` x `height` (each output pixel the mean of the pixels it covers),
// put at the top left of a white picture of `canvas_width` x `canvas_height`.
Picture Placed(const Picture& picture, int width, int height, int canvas_width, int canvas_height) {
  Picture placed;
  placed.width = canvas_width;
  placed.height = canvas_height;
  placed.rgb.assign(static_cast<size_t>(canvas_width) * canvas_height * 3, 255);
  const bool same = width == picture.width && height == picture.height;
  for (int y = 0; y < height; ++y) {
    const int y0 = static_cast<int>(static_cast<int64_t>(y) * picture.height / height);
    const int y1 =
        std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * picture.height / height));
    for (int x = 0; x < width; ++x) {
      uint8_t* out = &placed.rgb[(static_cast<size_t>(y) * canvas_width + x) * 3];
      if (same) {
        const uint8_t* in = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
        std::copy(in, in + 3, out);
        continue;
      }
      const int x0 = static_cast<int>(static_cast<int64_t>(x) * picture.width / width);
      const int x1 =
          std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * picture.width / width));
      int sums[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const uint8_t* in = &picture.rgb[(static_cast<size_t>(sy) * picture.width + sx) * 3];
          for (int c = 0; c < 3; ++c) sums[c] += in[c];
        }
      }
      const int count = (y1 - y0) * (x1 - x0);
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sums[c] / count);
    }
  }
  return placed;
}

// `picture` reduced to `width` x `height`, each pixel the darkest of those it covers, so that a
// thin line keeps its ink however small the picture becomes.
Picture Darkest(const Picture& picture, int width, int height) {
  Picture reduced;
  reduced.width = width;
  reduced.height = height;
  reduced.rgb.assign(static_cast<size_t>(width) * height * 3, 255);
  for (int y = 0; y < picture.height; ++y) {
    const int ry = static_cast<int>(static_cast<int64_t>(y) * height / picture.height);
    for (int x = 0; x < picture.width; ++x) {
      const int rx = static_cast<int>(static_cast<int64_t>(x) * width / picture.width);
      const uint8_t* in = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
      uint8_t* out = &reduced.rgb[(static_cast<size_t>(ry) * width + rx) * 3];
      if (in[0] + in[1] + in[2] < out[0] + out[1] + out[2]) std::copy(in, in + 3, out);
    }
  }
  return reduced;
}

}  // namespace

bool CanDrawPictures(std::string* why) { return LoadChafaLibrary(why) != nullptr; }

void FitPixels(int width, int height, const CellArea& area, int* fit_width, int* fit_height) {
  const int64_t room_width = static_cast<int64_t>(std::max(area.columns, 1)) * area.cell_width;
  const int64_t room_height = static_cast<int64_t>(std::max(area.rows, 1)) * area.cell_height;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width <= room_width && height <= room_height) {
    *fit_width = width;
    *fit_height = height;
  } else if (room_width * height <= room_height * width) {
    *fit_width = static_cast<int>(room_width);
    *fit_height = static_cast<int>(std::max<int64_t>(1, height * room_width / width));
  } else {
    *fit_height = static_cast<int>(room_height);
    *fit_width = static_cast<int>(std::max<int64_t>(1, width * room_height / height));
  }
}

DrawnPicture DrawPicture(const Picture& picture, PictureForm form, const CellArea& area,
                         bool utf8) {
  DrawnPicture drawn;
  std::string why;
  if (!CanDrawPictures(&why)) return drawn;
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgb.size() < static_cast<size_t>(picture.width) * picture.height * 3) {
    return drawn;
  }
  std::unique_ptr<ChafaCanvasConfig, ConfigUnref> config(Lib().chafa_canvas_config_new());
  Lib().chafa_canvas_config_set_cell_geometry(config.get(), area.cell_width, area.cell_height);
  Lib().chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  Picture shown;
  std::unique_ptr<ChafaSymbolMap, SymbolMapUnref> symbols;
  if (form == PictureForm::kSymbols) {
    // As many rows as there is room for, the columns in proportion (rounded), or the other way
    // round where the columns run out first.
    const double cell_ratio = static_cast<double>(area.cell_height) / area.cell_width;
    const int rows = std::max(area.rows, 1);
    const int columns = std::max(area.columns, 1);
    const double across = static_cast<double>(picture.width) / picture.height * cell_ratio;
    drawn.rows = rows;
    drawn.columns = static_cast<int>(rows * across + 0.5);
    if (drawn.columns > columns) {
      drawn.columns = columns;
      drawn.rows = std::clamp(static_cast<int>(columns / across + 0.5), 1, rows);
    }
    drawn.columns = std::max(drawn.columns, 1);
    Lib().chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SYMBOLS);
    Lib().chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_FGBG);
    // The foreground is the ink, whatever colours the terminal gives the two.
    Lib().chafa_canvas_config_set_fg_color(config.get(), 0x000000);
    Lib().chafa_canvas_config_set_bg_color(config.get(), 0xFFFFFF);
    symbols.reset(Lib().chafa_symbol_map_new());
    if (utf8) {
      Lib().chafa_symbol_map_add_by_tags(
          symbols.get(),
          static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_BLOCK |
                                       CHAFA_SYMBOL_TAG_BRAILLE));
      // The empty braille pattern would stand for paper: a blank does.
      Lib().chafa_symbol_map_remove_by_range(symbols.get(), 0x2800, 0x2800);
    } else {
      Lib().chafa_symbol_map_add_by_tags(
          symbols.get(),
          static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_ASCII));
    }
    Lib().chafa_canvas_config_set_symbol_map(config.get(), symbols.get());
    Lib().chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
    // Two by four pixels a cell, the dots of a braille symbol.
    shown = Darkest(picture, drawn.columns * kCellDotsAcross, drawn.rows * kCellDotsDown);
    Lib().chafa_canvas_config_set_geometry(config.get(), drawn.columns, drawn.rows);
  } else {
    int width = 0;
    int height = 0;
    const bool sixel = form == PictureForm::kSixel;
    CellArea room = area;
    if (sixel) {
      // Sixels come in bands of six pixel rows: the picture's height is made a whole number of
      // them, within the room.
      room.cell_height = 1;
      room.rows = std::max(kSixelBand, area.rows * area.cell_height / kSixelBand * kSixelBand);
    }
    FitPixels(picture.width, picture.height, room, &width, &height);
    drawn.columns = (width + area.cell_width - 1) / area.cell_width;
    drawn.rows = (height + area.cell_height - 1) / area.cell_height;
    Lib().chafa_canvas_config_set_pixel_mode(
        config.get(), sixel ? CHAFA_PIXEL_MODE_SIXELS : CHAFA_PIXEL_MODE_KITTY);
    Lib().chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
    // The picture at the top left of whole cells (of whole bands for sixels) on white, so that
    // the canvas scales nothing.
    const int canvas_height =
        sixel ? (height + kSixelBand - 1) / kSixelBand * kSixelBand : drawn.rows * area.cell_height;
    shown = Placed(picture, width, height, drawn.columns * area.cell_width, canvas_height);
    if (sixel)
      Lib().chafa_canvas_config_set_cell_geometry(config.get(), area.cell_width, kSixelBand);
    Lib().chafa_canvas_config_set_geometry(config.get(), drawn.columns,
                                           sixel ? canvas_height / kSixelBand : drawn.rows);
  }
  std::unique_ptr<ChafaCanvas, CanvasUnref> canvas(Lib().chafa_canvas_new(config.get()));
  // Four bytes a pixel: the library reads packed three-byte rows askew.
  std::vector<uint8_t> rgba(static_cast<size_t>(shown.width) * shown.height * 4, 255);
  for (size_t i = 0; i * 3 < shown.rgb.size(); ++i) {
    std::copy(&shown.rgb[i * 3], &shown.rgb[i * 3] + 3, &rgba[i * 4]);
  }
  Lib().chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(),
                                     shown.width, shown.height, shown.width * 4);
  drawn.codes = Print(canvas.get());
  return drawn;
}

}  // namespace talven::terminal
