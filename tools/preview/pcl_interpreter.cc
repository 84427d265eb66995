#include "pcl_interpreter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "pcl_parser.h"

namespace talven::preview {
namespace {

constexpr double kDotsPerDecipoint = 300.0 / 720.0;
constexpr double kDotsPer48th = 300.0 / 48.0;
constexpr double kDotsPer120th = 300.0 / 120.0;
constexpr double kHalfInch = 150;
constexpr double kLongestPage = 14 * 300;  // legal paper; longer page lengths are ignored
constexpr int kMaxRasterWidth = 32767;
constexpr std::array kLinesPerInch = {1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 24.0, 48.0};
constexpr std::array kRasterResolutions = {75, 100, 150, 300};

int WholeNumber(double value) { return static_cast<int>(std::clamp(std::trunc(value), -1e9, 1e9)); }

/// Keeps two decimals, as the printer does for decipoint values.
double TwoDecimals(double value) { return std::trunc(value * 100) / 100; }

/// An absolute position `value` units from `origin`, or a move from `current` when the
/// command's value has a sign.
double Position(const PclCommand& c, double value, double current, double origin, double unit) {
  return (c.signed_value ? current : origin) + value * unit;
}

}  // namespace

struct PclInterpreter::Command {
  char parameter;
  char group;
  char terminator;
  void (PclInterpreter::*run)(const PclCommand&);
};

const PclInterpreter::Command* PclInterpreter::FindCommand(const PclCommand& command) {
  static constexpr std::array<Command, 37> kCommands{{
      {'&', 'a', 'C', &PclInterpreter::ColumnPosition},
      {'&', 'a', 'H', &PclInterpreter::DecipointX},
      {'&', 'a', 'L', &PclInterpreter::LeftMargin},
      {'&', 'a', 'M', &PclInterpreter::RightMargin},
      {'&', 'a', 'R', &PclInterpreter::RowPosition},
      {'&', 'a', 'V', &PclInterpreter::DecipointY},
      {'&', 'k', 'H', &PclInterpreter::HorizontalMotionIndex},
      {'&', 'l', 'C', &PclInterpreter::VerticalMotionIndex},
      {'&', 'l', 'D', &PclInterpreter::LinesPerInch},
      {'&', 'l', 'E', &PclInterpreter::TopMargin},
      {'&', 'l', 'L', &PclInterpreter::PerforationSkip},
      {'&', 'l', 'P', &PclInterpreter::PageLength},
      {'&', 'p', 'X', &PclInterpreter::TransparentPrint},
      {'(', 0, '@', &PclInterpreter::FontDefault},
      {'(', 0, 'X', &PclInterpreter::FontById},
      {'(', 's', 'H', &PclInterpreter::Pitch},
      {'(', 's', 'V', &PclInterpreter::Height},
      {'(', 's', 'B', &PclInterpreter::StrokeWeight},
      {'(', 's', 'W', &PclInterpreter::FontData},
      {')', 0, '@', &PclInterpreter::FontDefault},
      {')', 0, 'X', &PclInterpreter::FontById},
      {')', 's', 'H', &PclInterpreter::Pitch},
      {')', 's', 'V', &PclInterpreter::Height},
      {')', 's', 'B', &PclInterpreter::StrokeWeight},
      {')', 's', 'W', &PclInterpreter::FontData},
      {'*', 'b', 'W', &PclInterpreter::RasterRowTransfer},
      {'*', 'b', 'X', &PclInterpreter::RasterXOffset},
      {'*', 'b', 'Y', &PclInterpreter::RasterYOffset},
      {'*', 'c', 'D', &PclInterpreter::FontIdForManagement},
      {'*', 'c', 'E', &PclInterpreter::CharacterCode},
      {'*', 'p', 'X', &PclInterpreter::DotX},
      {'*', 'p', 'Y', &PclInterpreter::DotY},
      {'*', 'r', 'S', &PclInterpreter::RasterWidth},
      {'*', 'r', 'A', &PclInterpreter::RasterStart},
      {'*', 'r', 'B', &PclInterpreter::RasterEnd},
      {'*', 'r', 'C', &PclInterpreter::RasterEnd},
      {'*', 't', 'R', &PclInterpreter::RasterResolution},
  }};
  for (const Command& entry : kCommands) {
    if (entry.parameter == command.parameter && entry.group == command.group &&
        entry.terminator == command.terminator) {
      return &entry;
    }
  }
  return nullptr;
}

PclInterpreter::PclInterpreter(Canvas& canvas, const Paper& paper, FontMap fonts)
    : canvas_(canvas), paper_(paper), fonts_(std::move(fonts)) {
  Reset();
}

void PclInterpreter::Reset() {
  state_ = PageState{};
  state_.page_length = paper_.default_lines * state_.vmi;
  ResetMargins();
  state_.x = state_.left_margin;
  state_.y = state_.FirstBaseline();
}

void PclInterpreter::ResetMargins() {
  state_.top_margin = state_.perforation_skip ? kHalfInch : 0;
  state_.text_length = std::max(0.0, state_.page_length - state_.top_margin - kHalfInch);
  state_.left_margin = 0;
  state_.right_margin = paper_.logical_width;
}

void PclInterpreter::Run(std::string_view stream) {
  ParsePcl(stream, [this](PclEvent&& event) { Execute(event); });
  Finish();
}

void PclInterpreter::Execute(const PclEvent& event) {
  if (const auto* run = std::get_if<TextRun>(&event)) ExecuteText(*run);
  if (const auto* escape = std::get_if<TwoCharEscape>(&event)) ExecuteTwoChar(*escape);
  if (const auto* command = std::get_if<PclCommand>(&event)) ExecuteCommand(*command);
}

void PclInterpreter::Finish() {
  if (!page_begun_) return;
  current_.ejected = false;
  canvas_.EndPage(Frame());
  pages_.push_back(current_);
  current_ = {};
  page_begun_ = false;
}

void PclInterpreter::ExecuteText(const TextRun& run) {
  for (const char byte : run.bytes) {
    const auto code = static_cast<unsigned char>(byte);
    switch (code) {
      case '\r':
        CarriageReturn();
        break;
      case '\n':
        LineFeed();
        break;
      case '\f':
        EjectPage();
        break;
      case '\t':
        HorizontalTab();
        break;
      case '\b':
        Backspace();
        break;
      case 14:
        ShiftFont(true);
        break;
      case 15:
        ShiftFont(false);
        break;
      default:
        // Other control codes do nothing outside transparent print data.
        if (code >= 32 && code != 127) PrintCharacter(code);
    }
  }
}

void PclInterpreter::ExecuteTwoChar(const TwoCharEscape& escape) {
  if (escape.code == 'E') {
    if (page_begun_) EjectPage();
    Reset();
  } else if (escape.code == '9') {
    state_.left_margin = 0;
    state_.right_margin = paper_.logical_width;
  }
}

void PclInterpreter::ExecuteCommand(const PclCommand& command) {
  const Command* entry = FindCommand(command);
  if (entry != nullptr) (this->*(entry->run))(command);
}

// ---- Text and control bytes ----

void PclInterpreter::PrintCharacter(unsigned char code) {
  const FontFace& face = state_.ActiveFace();
  const double advance = face.proportional ? canvas_.ProportionalAdvance(code, face) : state_.hmi;
  // Without end-of-line wrap the printer drops a character that would cross the right margin;
  // past that margin (after a cursor move) the edge of the logical page is the limit.
  const double limit =
      state_.x > state_.right_margin + 1e-6 ? paper_.logical_width : state_.right_margin;
  if (state_.x + advance > limit + 1e-6) return;
  if (code != ' ' && code != 0 && code != 255) {
    MarkPage();
    canvas_.DrawGlyph(
        {code, paper_.logical_left + state_.x, paper_.logical_top + state_.y, advance, face});
    ++current_.characters;
  }
  state_.x += advance;
}

void PclInterpreter::CarriageReturn() { state_.x = state_.left_margin; }

void PclInterpreter::LineFeed() {
  state_.y += state_.vmi;
  const double bottom =
      state_.perforation_skip ? state_.top_margin + state_.text_length : state_.page_length;
  if (state_.y > bottom + 1e-6) EjectPage();
}

void PclInterpreter::HorizontalTab() {
  const double stop = 8 * state_.hmi;
  if (stop <= 0) return;
  if (state_.x < state_.left_margin) {
    state_.x = state_.left_margin;
    return;
  }
  const double from_margin = state_.x - state_.left_margin;
  SetX(std::min(state_.left_margin + (std::floor(from_margin / stop + 1e-9) + 1) * stop,
                state_.right_margin));
}

void PclInterpreter::Backspace() { state_.x = std::max(state_.left_margin, state_.x - state_.hmi); }

void PclInterpreter::ShiftFont(bool secondary) {
  state_.secondary_active = secondary;
  FontChanged(secondary ? state_.secondary : state_.primary);
}

// ---- Cursor position ----

void PclInterpreter::SetX(double x) { state_.x = std::clamp(x, 0.0, paper_.logical_width); }

void PclInterpreter::SetY(double y) { state_.y = std::clamp(y, 0.0, state_.page_length); }

void PclInterpreter::ColumnPosition(const PclCommand& c) {
  SetX(Position(c, c.value, state_.x, 0, state_.hmi));
}

void PclInterpreter::DecipointX(const PclCommand& c) {
  SetX(Position(c, TwoDecimals(c.value), state_.x, 0, kDotsPerDecipoint));
}

void PclInterpreter::RowPosition(const PclCommand& c) {
  SetY(Position(c, c.value, state_.y, state_.FirstBaseline(), state_.vmi));
}

void PclInterpreter::DecipointY(const PclCommand& c) {
  SetY(Position(c, TwoDecimals(c.value), state_.y, state_.top_margin, kDotsPerDecipoint));
}

void PclInterpreter::DotX(const PclCommand& c) {
  SetX(Position(c, std::trunc(c.value), state_.x, 0, 1));
}

void PclInterpreter::DotY(const PclCommand& c) {
  SetY(Position(c, std::trunc(c.value), state_.y, state_.top_margin, 1));
}

// ---- Margins, spacing and page ----

void PclInterpreter::LeftMargin(const PclCommand& c) {
  const int column = WholeNumber(c.value);
  const double left = column * state_.hmi;
  if (c.value < 0 || left >= state_.right_margin) return;
  state_.left_margin = left;
  state_.x = std::max(state_.x, left);
}

void PclInterpreter::RightMargin(const PclCommand& c) {
  const int column = WholeNumber(c.value);
  const double right = (column + 1.0) * state_.hmi;
  if (c.value < 0 || right <= state_.left_margin || right > paper_.logical_width + 1e-6) return;
  state_.right_margin = right;
}

void PclInterpreter::HorizontalMotionIndex(const PclCommand& c) {
  const double hmi = c.value * kDotsPer120th;
  if (hmi < 0 || hmi > paper_.logical_width) return;
  state_.hmi = hmi;
}

void PclInterpreter::VerticalMotionIndex(const PclCommand& c) {
  const double vmi = std::trunc(c.value * 10000) / 10000 * kDotsPer48th;
  if (vmi < 0 || vmi > state_.page_length) return;
  state_.vmi = vmi;
}

void PclInterpreter::LinesPerInch(const PclCommand& c) {
  const double lines = c.value == 0 ? 12 : c.value;
  if (std::find(kLinesPerInch.begin(), kLinesPerInch.end(), lines) == kLinesPerInch.end()) return;
  state_.vmi = 300 / lines;
}

void PclInterpreter::TopMargin(const PclCommand& c) {
  const double top = WholeNumber(c.value) * state_.vmi;
  if (state_.vmi <= 0 || c.value < 0 || top >= state_.page_length) return;
  state_.top_margin = top;
  state_.text_length = std::max(0.0, state_.page_length - top - kHalfInch);
  state_.y = std::max(state_.y, state_.FirstBaseline());
}

void PclInterpreter::PerforationSkip(const PclCommand& c) {
  const int mode = WholeNumber(c.value);
  if (mode != 0 && mode != 1) return;
  // A DeskJet ties its default top margin to the perforation skip: 1/2 inch on, none off.
  state_.perforation_skip = mode == 1;
  state_.top_margin = state_.perforation_skip ? kHalfInch : 0;
  state_.text_length = std::max(0.0, state_.page_length - state_.top_margin - kHalfInch);
}

void PclInterpreter::PageLength(const PclCommand& c) {
  const int lines = c.value == 0 ? 66 : WholeNumber(c.value);
  const double length = lines * state_.vmi;
  if (c.value < 0 || length <= 0 || length > kLongestPage) return;
  if (page_begun_) EjectPage();
  state_.page_length = length;
  ResetMargins();
  state_.x = state_.left_margin;
  state_.y = state_.FirstBaseline();
}

void PclInterpreter::TransparentPrint(const PclCommand& c) {
  for (const char byte : c.data) PrintCharacter(static_cast<unsigned char>(byte));
}

// ---- Fonts ----

FontSlot& PclInterpreter::SlotOf(const PclCommand& c) {
  return c.parameter == ')' ? state_.secondary : state_.primary;
}

void PclInterpreter::FontChanged(const FontSlot& slot) {
  const bool active = &slot == (state_.secondary_active ? &state_.secondary : &state_.primary);
  if (!active) return;
  const FontFace& face = slot.Face();
  // A new font brings its own character width; for a proportional font, that of its blank.
  state_.hmi = face.proportional ? canvas_.ProportionalAdvance(' ', face) : 300 / face.pitch;
}

void PclInterpreter::FontDefault(const PclCommand& c) {
  // 0 and 1 select the default symbol set, which is the only one drawn; 2 keeps the font.
  if (WholeNumber(c.value) != 3 || c.signed_value) return;
  FontSlot& slot = SlotOf(c);
  slot = FontSlot{};
  FontChanged(slot);
}

void PclInterpreter::FontById(const PclCommand& c) {
  const int id = WholeNumber(c.value);
  const auto found = fonts_.find(id);
  if (found == fonts_.end()) {
    unknown_font_ids_.insert(id);  // a font that is not loaded: the current one stays
    return;
  }
  FontSlot& slot = SlotOf(c);
  slot.soft_font_id = id;
  slot.soft_face = found->second;
  FontChanged(slot);
}

void PclInterpreter::Pitch(const PclCommand& c) {
  if (c.value <= 0 || c.value > 100) return;
  FontSlot& slot = SlotOf(c);
  slot.built_in.pitch = c.value;
  slot.soft_font_id.reset();
  FontChanged(slot);
}

void PclInterpreter::Height(const PclCommand& c) {
  if (c.value <= 0 || c.value > 999.75) return;
  FontSlot& slot = SlotOf(c);
  slot.built_in.points = c.value;
  slot.soft_font_id.reset();
  FontChanged(slot);
}

void PclInterpreter::StrokeWeight(const PclCommand& c) {
  const int weight = WholeNumber(c.value);
  if (weight < -7 || weight > 7) return;
  FontSlot& slot = SlotOf(c);
  slot.built_in.weight = weight;
  slot.soft_font_id.reset();
  FontChanged(slot);
}

// Downloaded font headers and characters cannot be drawn; the parser has already taken their
// data bytes, so nothing of them reaches the page.
void PclInterpreter::FontData(const PclCommand&) {}

void PclInterpreter::FontIdForManagement(const PclCommand& c) {
  state_.font_id_for_management = WholeNumber(c.value);
}

void PclInterpreter::CharacterCode(const PclCommand& c) {
  state_.character_code = WholeNumber(c.value);
}

// ---- Raster graphics ----

void PclInterpreter::RasterWidth(const PclCommand& c) {
  if (c.value < 0) return;
  state_.raster.width = std::min(WholeNumber(c.value), kMaxRasterWidth);
}

void PclInterpreter::RasterStart(const PclCommand& c) {
  state_.raster.active = true;
  state_.raster.left = WholeNumber(c.value) == 1 ? state_.x : 0;
}

void PclInterpreter::RasterEnd(const PclCommand&) { state_.raster.active = false; }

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
  SetY(state_.y + WholeNumber(c.value) * state_.raster.PixelSize());
}

void PclInterpreter::RasterRowTransfer(const PclCommand& c) {
  RasterState& raster = state_.raster;
  if (!raster.active) {
    raster.active = true;  // a row without a start command starts graphics at the left edge
    raster.left = 0;
  }
  const double size = raster.PixelSize();
  const int offset = std::exchange(raster.x_offset, 0);
  const int available = static_cast<int>(std::min<size_t>(c.data.size() * 8, kMaxRasterWidth));
  const int wanted = raster.width ? std::max(0, *raster.width - offset) : available;
  const double room = (paper_.logical_width - raster.left) / size - offset;
  const int pixels = std::clamp(std::min(wanted, available), 0, std::max(0, int(room)));
  if (pixels > 0 && c.data.find_first_not_of('\0') != std::string::npos) {
    MarkPage();
    canvas_.DrawRaster({paper_.logical_left + raster.left + offset * size,
                        paper_.logical_top + state_.y, size, pixels,
                        c.data.substr(0, (pixels + 7) / 8)});
    ++current_.raster_rows;
  }
  SetY(state_.y + size);
}

// ---- Pages ----

PageFrame PclInterpreter::Frame() const {
  return {paper_.width, paper_.height, paper_.logical_left, paper_.logical_top + state_.top_margin};
}

void PclInterpreter::MarkPage() {
  if (page_begun_) return;
  canvas_.BeginPage(Frame());
  page_begun_ = true;
}

void PclInterpreter::EjectPage() {
  MarkPage();
  canvas_.EndPage(Frame());
  pages_.push_back(current_);
  current_ = {};
  page_begun_ = false;
  state_.y = state_.FirstBaseline();
}

}  // namespace talven::preview
