// Raster graphics: resolution, start and end, width and height, row skips, compression and
// planes, as DeskJet-class printers take them from their drivers.
#include <algorithm>
#include <array>
#include <utility>

#include "render/pcl_interpreter.h"
#include "render/raster_decoder.h"

namespace talven::render {
namespace {

constexpr int kMaxRasterWidth = 32767;
constexpr std::array kRasterResolutions = {75, 100, 150, 300, 600};

struct PlaneModelEntry {
  int value;  ///< of ESC *r#U
  PlaneModel model;
  const char* name;
};
constexpr std::array<PlaneModelEntry, 4> kPlaneModels{{
    {1, PlaneModel::kBlack, "black"},
    {-3, PlaneModel::kCmy, "CMY"},
    {-4, PlaneModel::kKcmy, "KCMY"},
    {3, PlaneModel::kRgb, "RGB"},
}};

const char* PlaneModelName(PlaneModel model) {
  for (const auto& entry : kPlaneModels) {
    if (entry.model == model) return entry.name;
  }
  return "";
}

constexpr uint8_t kWhite = 7;

/// The colour of one pixel, as light of red (4), green (2) and blue (1), from its planes'
/// bytes and its bit in them (7 the first pixel of the byte).
uint8_t PixelColour(PlaneModel model, const std::array<uint8_t, 4>& planes, int bit) {
  const auto on = [&](size_t plane) { return (planes[plane] >> bit) & 1; };
  switch (model) {
    case PlaneModel::kBlack:
      return on(0) ? 0 : kWhite;
    case PlaneModel::kKcmy:
      if (on(0)) return 0;
      return static_cast<uint8_t>(kWhite & ~(on(1) << 2 | on(2) << 1 | on(3)));
    case PlaneModel::kCmy:
      return static_cast<uint8_t>(kWhite & ~(on(0) << 2 | on(1) << 1 | on(2)));
    case PlaneModel::kRgb:
      return static_cast<uint8_t>(on(0) << 2 | on(1) << 1 | on(2));
  }
  return kWhite;
}

using Planes = std::vector<std::vector<uint8_t>>;

/// The planes of a row as plain arrays, read byte by byte (0 past a plane's end).
class PlaneView {
 public:
  explicit PlaneView(const Planes& seeds) {
    for (size_t p = 0; p < seeds.size() && p < data_.size(); ++p) {
      data_[p] = seeds[p].data();
      size_[p] = seeds[p].size();
    }
  }
  /// Byte `i` of each plane.
  std::array<uint8_t, 4> Bytes(size_t i) const {
    std::array<uint8_t, 4> bytes{};
    for (size_t p = 0; p < bytes.size(); ++p) bytes[p] = i < size_[p] ? data_[p][i] : 0;
    return bytes;
  }

 private:
  std::array<const uint8_t*, 4> data_{};
  std::array<size_t, 4> size_{};
};

/// Eight pixels' ink: which are black, and which have some colour but are not black.
struct ByteInk {
  uint8_t black;
  uint8_t tinted;
};

ByteInk InkOf(PlaneModel model, const std::array<uint8_t, 4>& p) {
  switch (model) {
    case PlaneModel::kBlack:
      return {p[0], 0};
    case PlaneModel::kCmy: {
      const auto black = static_cast<uint8_t>(p[0] & p[1] & p[2]);
      return {black, static_cast<uint8_t>((p[0] | p[1] | p[2]) & ~black)};
    }
    case PlaneModel::kKcmy: {
      const auto black = static_cast<uint8_t>(p[0] | (p[1] & p[2] & p[3]));
      return {black, static_cast<uint8_t>((p[1] | p[2] | p[3]) & ~black)};
    }
    case PlaneModel::kRgb: {
      const auto light = static_cast<uint8_t>(p[0] | p[1] | p[2]);
      return {static_cast<uint8_t>(~light), static_cast<uint8_t>(light & ~(p[0] & p[1] & p[2]))};
    }
  }
  return {0, 0};
}

/// The colour of every pixel of `bytes` bytes of planes.
std::vector<uint8_t> ColoursOf(PlaneModel model, const PlaneView& planes_of, size_t bytes) {
  std::vector<uint8_t> colours(bytes * 8);
  const uint8_t blank = model == PlaneModel::kRgb ? 0 : kWhite;  // all planes clear
  for (size_t i = 0; i < bytes; ++i) {
    const std::array<uint8_t, 4> planes = planes_of.Bytes(i);
    auto* eight = colours.data() + i * 8;
    if ((planes[0] | planes[1] | planes[2] | planes[3]) == 0) {
      std::fill_n(eight, 8, blank);
      continue;
    }
    for (int bit = 0; bit < 8; ++bit) eight[bit] = PixelColour(model, planes, 7 - bit);
  }
  return colours;
}

}  // namespace

void PclInterpreter::ResetSeeds() {
  RasterState& raster = state_.raster;
  raster.seeds.assign(static_cast<size_t>(raster.Planes()), {});
  raster.plane = 0;
}

void PclInterpreter::RasterWidth(const PclCommand& c) {
  if (c.value < 0 || state_.raster.active) return;
  state_.raster.width = std::min(WholeNumber(c.value), kMaxRasterWidth);
}

void PclInterpreter::RasterHeight(const PclCommand& c) {
  if (c.value < 0 || state_.raster.active) return;
  state_.raster.height = WholeNumber(c.value);
}

void PclInterpreter::RasterPlanes(const PclCommand& c) {
  if (state_.raster.active) return;
  const int value = WholeNumber(c.value);
  for (const auto& entry : kPlaneModels) {
    if (entry.value == value) state_.raster.model = entry.model;
  }
}

void PclInterpreter::RasterCompression(const PclCommand& c) {
  state_.raster.compression = WholeNumber(c.value);
}

void PclInterpreter::RasterStart(const PclCommand& c) {
  RasterState& raster = state_.raster;
  // 1 and 3 start at the cursor, 0 and 2 at the left edge (2 and 3 ask for scaling, which a
  // DeskJet does not do).
  const int mode = WholeNumber(c.value);
  raster.left = mode == 1 || mode == 3 ? state_.x : 0;
  raster.active = true;
  raster.rows = 0;
  ResetSeeds();
}

void PclInterpreter::RasterEnd(const PclCommand& c) {
  state_.raster.active = false;
  state_.raster.plane = 0;
  if (c.terminator == 'C') state_.raster.compression = 0;
}

void PclInterpreter::RasterResolution(const PclCommand& c) {
  const int dpi = WholeNumber(c.value);
  if (std::find(kRasterResolutions.begin(), kRasterResolutions.end(), dpi) ==
      kRasterResolutions.end()) {
    return;
  }
  if (!state_.raster.active) state_.raster.resolution = dpi;
}

void PclInterpreter::RasterXOffset(const PclCommand& c) {
  if (c.value >= 0) state_.raster.x_offset = std::min(WholeNumber(c.value), kMaxRasterWidth);
}

void PclInterpreter::RasterYOffset(const PclCommand& c) {
  if (c.value < 0) return;
  // Skipped rows are blank: the next row of delta-row compression starts from zeros.
  ResetSeeds();
  SetY(state_.y + WholeNumber(c.value) * state_.raster.PixelSize());
}

bool PclInterpreter::TakePlane(const PclCommand& c) {
  RasterState& raster = state_.raster;
  if (!raster.active) {
    raster.active = true;  // a row without a start command starts graphics at the left edge
    raster.left = 0;
    raster.rows = 0;
    ResetSeeds();
  }
  if (raster.seeds.size() != static_cast<size_t>(raster.Planes())) ResetSeeds();
  if (raster.plane >= raster.Planes()) return true;  // planes beyond the model are ignored
  const size_t limit = raster.width ? (static_cast<size_t>(*raster.width) + 7) / 8
                                    : (static_cast<size_t>(kMaxRasterWidth) + 7) / 8;
  auto& plane = raster.seeds[static_cast<size_t>(raster.plane)];
  ++raster.plane;
  return DecodeRasterRow(raster.compression, c.data, limit, plane);
}

void PclInterpreter::RasterPlaneTransfer(const PclCommand& c) {
  if (!TakePlane(c)) ++skipped_rows_[state_.raster.compression];
}

void PclInterpreter::RasterRowTransfer(const PclCommand& c) {
  const bool known = TakePlane(c);
  if (!known) ++skipped_rows_[state_.raster.compression];
  FinishRasterRow(known);
}

void PclInterpreter::FinishRasterRow(bool drawable) {
  RasterState& raster = state_.raster;
  // Planes that the row did not send repeat their seed under the seed-row methods (drivers
  // send a lone ESC *b0W for a row the same as the last in all planes) and are blank otherwise.
  const bool seeded = raster.compression == 3 || raster.compression == 9;
  for (size_t p = static_cast<size_t>(raster.plane); p < raster.seeds.size() && !seeded; ++p) {
    raster.seeds[p].clear();
  }
  raster.plane = 0;
  if (raster.height && raster.rows >= *raster.height) return;  // beyond the height: dropped
  ++raster.rows;
  if (drawable) DrawRasterRow();
  raster.x_offset = 0;
  SetY(state_.y + raster.PixelSize());
}

void PclInterpreter::DrawRasterRow() {
  RasterState& raster = state_.raster;
  const double size = raster.PixelSize();
  const int offset = raster.x_offset;
  size_t longest = 0;
  for (const auto& plane : raster.seeds) longest = std::max(longest, plane.size());
  const int available = static_cast<int>(std::min<size_t>(longest * 8, kMaxRasterWidth));
  const int wanted = raster.width ? std::max(0, *raster.width - offset) : available;
  const double room = (paper_.logical_width - raster.left) / size - offset;
  const int pixels =
      std::clamp(std::min(wanted, available), 0, std::max(0, static_cast<int>(room)));
  if (pixels <= 0) return;

  RasterRow row{paper_.logical_left + raster.left + offset * size,
                paper_.logical_top + state_.y,
                size,
                pixels,
                {},
                {}};
  // Byte by byte: the black of the row and whether any pixel has colour; the colour of each
  // pixel is worked out only for rows that have some.
  const size_t bytes = static_cast<size_t>(pixels + 7) / 8;
  const PlaneView planes(raster.seeds);
  row.bits.assign(bytes, 0);
  bool colour = false;
  bool inked = false;
  for (size_t i = 0; i < bytes; ++i) {
    const ByteInk ink = InkOf(raster.model, planes.Bytes(i));
    row.bits[i] = static_cast<char>(ink.black);
    // Bits past the row's last pixel are not drawn: they neither ink nor colour the row.
    const uint8_t drawn = i + 1 == bytes && pixels % 8 != 0
                              ? static_cast<uint8_t>(0xFF << (8 - pixels % 8))
                              : static_cast<uint8_t>(0xFF);
    colour = colour || (ink.tinted & drawn) != 0;
    inked = inked || ((ink.black | ink.tinted) & drawn) != 0;
  }
  if (colour) {
    row.bits.clear();
    row.colours = ColoursOf(raster.model, planes, bytes);
    row.colours.resize(static_cast<size_t>(pixels));
  }
  if (!inked) return;
  MarkPage();
  if (stopped_) return;
  if (colour) current_.palette = PlaneModelName(raster.model);
  CheckPrintable(MarkKind::kRasterRow, row.x, row.y, row.x + pixels * size, row.y + size);
  canvas_.DrawRaster(row);
  ++current_.raster_rows;
}

}  // namespace talven::render
