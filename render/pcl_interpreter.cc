/*
 * Executes parsed PCL events against a cursor and page state and draws the result on a Canvas. Run
 * passes events to Execute, which sends text to the byte loop of ExecuteText and commands through
 * FindCommand's table to a handler. Handlers change state_, draw, or note what is skipped. A page
 * begins only when MarkPage is called for a first mark or an eject, and ends in EjectPage or
 * Finish, which add current_ to pages_. The cursor is kept in dots on the logical page; the
 * paper's offsets are added when a mark is drawn. Once stopped_ is set, later events are dropped.
 */
#include "render/pcl_interpreter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "render/cell_shapes.h"
#include "render/pcl_parser.h"

namespace talven::render {
namespace {

// 6.25 dots: a vertical motion index of 8 gives 50 dots a line, which is 6 lines per inch.
constexpr double kDotsPer48th = 300.0 / 48.0;
// 2.5 dots: a horizontal motion index of 12 gives 30 dots a column, which is 10 characters per
// inch.
constexpr double kDotsPer120th = 300.0 / 120.0;
// Used both as the top margin while perforation skip is on and as the strip kept free below the
// text.
constexpr double kHalfInch = 150;
constexpr double kLongestPage = 14 * 300;  // legal paper; longer page lengths are ignored
constexpr std::array kLinesPerInch = {1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 24.0, 48.0};

}  // namespace

// The clamp must come before the cast, since converting a double outside int's range is undefined.
// The fraction is cut toward zero, so -0.5 becomes 0; handlers that refuse negative values
// therefore test c.value itself.
int WholeNumber(double value) { return static_cast<int>(std::clamp(std::trunc(value), -1e9, 1e9)); }

// Cuts instead of rounding: 7.129 becomes 7.12.
double TwoDecimals(double value) { return std::trunc(value * 100) / 100; }

namespace {

/// An absolute position `value` units from `origin`, or a move from `current` when the
/// command's value has a sign.
double Position(const PclCommand& c, double value, double current, double origin, double unit) {
  // The value keeps its own sign, so a relative move is a plain addition: ESC *p-17X at x 200
  // gives 183, while ESC *p130Y with a top margin of 150 gives 280.
  return (c.signed_value ? current : origin) + value * unit;
}

}  // namespace

struct PclInterpreter::Command {
  char parameter;
  char group;
  char terminator;
  void (PclInterpreter::*run)(const PclCommand&);
};

// Returns null when no entry matches all three characters, and ExecuteCommand then notes the
// command as unknown. Entries that run Ignore are there to keep known settings out of that note.
const PclInterpreter::Command* PclInterpreter::FindCommand(const PclCommand& command) {
  // The table has exactly the entries listed: a command that none of them names is unknown.
  static constexpr Command kCommands[] = {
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
      {'*', 'r', 'T', &PclInterpreter::RasterHeight},
      {'*', 'r', 'U', &PclInterpreter::RasterPlanes},
      {'*', 'r', 'F', &PclInterpreter::Ignore},
      {'*', 'b', 'M', &PclInterpreter::RasterCompression},
      {'*', 'b', 'V', &PclInterpreter::RasterPlaneTransfer},
      {'*', 'c', 'A', &PclInterpreter::FillWidthDots},
      {'*', 'c', 'B', &PclInterpreter::FillHeightDots},
      {'*', 'c', 'H', &PclInterpreter::FillWidthDecipoints},
      {'*', 'c', 'V', &PclInterpreter::FillHeightDecipoints},
      {'*', 'c', 'G', &PclInterpreter::FillPattern},
      {'*', 'c', 'P', &PclInterpreter::FillRectangle},
      {'%', 0, 'X', &PclInterpreter::JobControl},
      {'%', 0, 'B', &PclInterpreter::Hpgl2Block},
      {'%', 0, 'A', &PclInterpreter::Ignore},  // back to PCL: it never left
      // Settings that drivers send and that change nothing on the picture: page size, paper
      // source, orientation (portrait only), copies, media, print quality and depletion,
      // duplex, text length, raster quality, text scale.
      {'&', 'l', 'A', &PclInterpreter::Ignore},
      {'&', 'l', 'H', &PclInterpreter::Ignore},
      {'&', 'l', 'O', &PclInterpreter::Ignore},
      {'&', 'l', 'X', &PclInterpreter::Ignore},
      {'&', 'l', 'M', &PclInterpreter::Ignore},
      {'&', 'l', 'S', &PclInterpreter::Ignore},
      {'&', 'l', 'F', &PclInterpreter::Ignore},
      {'&', 'k', 'W', &PclInterpreter::Ignore},
      {'*', 'o', 'D', &PclInterpreter::Ignore},
      {'*', 'o', 'Q', &PclInterpreter::Ignore},
      {'*', 'o', 'M', &PclInterpreter::Ignore},
      {'*', 'r', 'Q', &PclInterpreter::Ignore},
  };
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
  // Reset reads paper_, so it has to wait until the members are initialised.
  Reset();
}

// The order matters: the page length needs the fresh line spacing, the margins need the page
// length, and the cursor needs the margins. An open page is not ended here, so the caller must
// eject it first.
void PclInterpreter::Reset() {
  state_ = PageState{};
  state_.page_length = paper_.default_lines * state_.vmi;
  ResetMargins();
  state_.x = state_.left_margin;
  state_.y = state_.FirstBaseline();
}

void PclInterpreter::ResetMargins() {
  state_.top_margin = state_.perforation_skip ? kHalfInch : 0;
  // A 3300-dot page with perforation skip on has 3300 - 150 - 150 = 3000 dots of text. The max
  // keeps a very short page from getting a negative length.
  state_.text_length = std::max(0.0, state_.page_length - state_.top_margin - kHalfInch);
  state_.left_margin = 0;
  state_.right_margin = paper_.logical_width;
}

void PclInterpreter::Run(std::string_view stream) {
  // Events are executed from the parser's callback. Finish has to follow, or a last page without a
  // form feed would never reach EndPage.
  ParsePcl(stream, [this](PclEvent&& event) { Execute(event); });
  Finish();
}

void PclInterpreter::Execute(const PclEvent& event) {
  if (stopped_) return;
  if (const auto* run = std::get_if<TextRun>(&event)) ExecuteText(*run);
  if (const auto* escape = std::get_if<TwoCharEscape>(&event)) ExecuteTwoChar(*escape);
  if (const auto* command = std::get_if<PclCommand>(&event)) ExecuteCommand(*command);
}

// Ends a page that the stream left open and marks it as not ejected. With no page open it does
// nothing, so settings or blanks after the last form feed add no page.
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
    // With a signed char, codes from 128 up would be negative and fail the test for 32 and above.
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
    // The eject comes before Reset because Frame reports the top margin the page was drawn with.
    // Without an open page nothing is ejected, so ESC E at the start of a job gives no blank
    // sheet.
    if (page_begun_) EjectPage();
    Reset();
  } else if (escape.code == '9') {
    state_.left_margin = 0;
    state_.right_margin = paper_.logical_width;
  } else {
    unknown_commands_.insert(std::string("ESC ") + escape.code);
  }
}

void PclInterpreter::ExecuteCommand(const PclCommand& command) {
  const Command* entry = FindCommand(command);
  if (entry != nullptr) {
    (this->*(entry->run))(command);
    return;
  }
  // The value is replaced by '#', so ESC &f1S and ESC &f2S are both noted as "ESC &f#S".
  std::string form = "ESC ";
  form += command.parameter;
  if (command.group != 0) form += command.group;
  form += '#';
  form += command.terminator;
  unknown_commands_.insert(form);
}

// ---- Text and control bytes ----

void PclInterpreter::PrintCharacter(unsigned char code) {
  const FontFace& face = state_.ActiveFace();
  const double advance = face.proportional ? canvas_.ProportionalAdvance(code, face) : state_.hmi;
  // Without end-of-line wrap the printer drops a character that would cross the right margin;
  // past that margin (after a cursor move) the edge of the logical page is the limit.
  const double limit =
      state_.x > state_.right_margin + 1e-6 ? paper_.logical_width : state_.right_margin;
  // A dropped character leaves the cursor where it is. The slack absorbs rounding in summed
  // widths: 80 columns of 30 dots end exactly at 2400, and the last one must still fit.
  if (state_.x + advance > limit + 1e-6) return;
  // These codes leave no ink, so they move the cursor without beginning a page or being counted.
  if (code != ' ' && code != 0 && code != 255) {
    MarkPage();
    // MarkPage may have stopped at the page limit, and then there is no open page to draw on.
    if (stopped_) return;
    const double x = paper_.logical_left + state_.x;
    const double y = paper_.logical_top + state_.y;
    canvas_.DrawGlyph({code, x, y, advance, face});
    ++current_.characters;
    const double top = CellTop(y, face.points);
    CheckPrintable(MarkKind::kCharacter, x, top, x + advance, top + CellHeight(face.points));
  }
  state_.x += advance;
}

void PclInterpreter::CarriageReturn() { state_.x = state_.left_margin; }

// Only y moves; returning to the left margin takes a carriage return. A baseline exactly at the
// bottom limit stays on the page, and one beyond it ejects the page.
void PclInterpreter::LineFeed() {
  state_.y += state_.vmi;
  const double bottom =
      state_.perforation_skip ? state_.top_margin + state_.text_length : state_.page_length;
  if (state_.y > bottom + 1e-6) EjectPage();
}

void PclInterpreter::HorizontalTab() {
  const double stop = 8 * state_.hmi;
  // A motion index of zero is accepted elsewhere, and the division below could not take it.
  if (stop <= 0) return;
  if (state_.x < state_.left_margin) {
    state_.x = state_.left_margin;
    return;
  }
  const double from_margin = state_.x - state_.left_margin;
  // Stops lie 8 columns apart, counted from the left margin. At 30 dots a column, a cursor 100
  // dots from the margin goes to 240 and one at 240 goes to 480. The 1e-9 treats a cursor a
  // rounding error short of a stop as standing on it, so the tab does not move by almost nothing.
  SetX(std::min(state_.left_margin + (std::floor(from_margin / stop + 1e-9) + 1) * stop,
                state_.right_margin));
}

void PclInterpreter::Backspace() { state_.x = std::max(state_.left_margin, state_.x - state_.hmi); }

void PclInterpreter::ShiftFont(bool secondary) {
  // Set before FontChanged, which ignores a slot that is not the active one.
  state_.secondary_active = secondary;
  FontChanged(secondary ? state_.secondary : state_.primary);
}

// ---- Cursor position ----

void PclInterpreter::SetX(double x) { state_.x = std::clamp(x, 0.0, paper_.logical_width); }

// The limits are those of the logical page, not the margins, so a cursor command may leave the
// text area.
void PclInterpreter::SetY(double y) { state_.y = std::clamp(y, 0.0, state_.page_length); }

void PclInterpreter::ColumnPosition(const PclCommand& c) {
  // Columns count from the logical page's left edge, not from the left margin.
  SetX(Position(c, c.value, state_.x, 0, state_.hmi));
}

void PclInterpreter::DecipointX(const PclCommand& c) {
  SetX(Position(c, TwoDecimals(c.value), state_.x, 0, kDotsPerDecipoint));
}

void PclInterpreter::RowPosition(const PclCommand& c) {
  // Row 0 is the first baseline, whereas DecipointY and DotY measure from the top margin itself.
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
  // A margin that would reach the right one is ignored, which keeps a text width above zero;
  // RightMargin makes the matching check.
  if (c.value < 0 || left >= state_.right_margin) return;
  state_.left_margin = left;
  state_.x = std::max(state_.x, left);
}

void PclInterpreter::RightMargin(const PclCommand& c) {
  const int column = WholeNumber(c.value);
  // The named column is still printable, so the margin lies at its right side: column 79 at 30
  // dots gives 80 * 30 = 2400, the full logical width on letter paper.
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
  // The index is cut to four decimals before it becomes dots. The page length stays as it was,
  // since it is held in dots and not in lines.
  const double vmi = std::trunc(c.value * 10000) / 10000 * kDotsPer48th;
  if (vmi < 0 || vmi > state_.page_length) return;
  state_.vmi = vmi;
}

void PclInterpreter::LinesPerInch(const PclCommand& c) {
  // Zero stands for 12 lines per inch, or 25 dots a line. A value outside the list, such as 5,
  // leaves the spacing unchanged.
  const double lines = c.value == 0 ? 12 : c.value;
  if (std::find(kLinesPerInch.begin(), kLinesPerInch.end(), lines) == kLinesPerInch.end()) return;
  state_.vmi = 300 / lines;
}

void PclInterpreter::TopMargin(const PclCommand& c) {
  const double top = WholeNumber(c.value) * state_.vmi;
  // With a line spacing of zero any number of lines would give a margin of zero, so the command is
  // ignored then.
  if (state_.vmi <= 0 || c.value < 0 || top >= state_.page_length) return;
  state_.top_margin = top;
  state_.text_length = std::max(0.0, state_.page_length - top - kHalfInch);
  // The cursor is moved down to the new first baseline if it stood above it, but never up.
  state_.y = std::max(state_.y, state_.FirstBaseline());
}

void PclInterpreter::PerforationSkip(const PclCommand& c) {
  const int mode = WholeNumber(c.value);
  if (mode != 0 && mode != 1) return;
  // A DeskJet ties its default top margin to the perforation skip: 1/2 inch on, none off.
  state_.perforation_skip = mode == 1;
  // This replaces a top margin set earlier with ESC &l#E. The cursor stays where it is, unlike in
  // TopMargin and PageLength.
  state_.top_margin = state_.perforation_skip ? kHalfInch : 0;
  state_.text_length = std::max(0.0, state_.page_length - state_.top_margin - kHalfInch);
}

void PclInterpreter::PageLength(const PclCommand& c) {
  const int lines = c.value == 0 ? 66 : WholeNumber(c.value);
  const double length = lines * state_.vmi;
  // Refused lengths return before the eject, so they change nothing. At 50 dots a line, 84 lines
  // make 4200 dots and pass; 85 make 4250 and do not.
  if (c.value < 0 || length <= 0 || length > kLongestPage) return;
  // The open page must end while state_ still holds its own top margin. This happens even when the
  // new length equals the old one.
  if (page_begun_) EjectPage();
  state_.page_length = length;
  ResetMargins();
  state_.x = state_.left_margin;
  state_.y = state_.FirstBaseline();
}

void PclInterpreter::TransparentPrint(const PclCommand& c) {
  // The bytes bypass ExecuteText, so a 0x0D here is printed as a character and does not return the
  // cursor.
  for (const char byte : c.data) PrintCharacter(static_cast<unsigned char>(byte));
}

// ---- Fonts ----

FontSlot& PclInterpreter::SlotOf(const PclCommand& c) {
  return c.parameter == ')' ? state_.secondary : state_.primary;
}

void PclInterpreter::FontChanged(const FontSlot& slot) {
  // Slots are compared by address, so callers must pass a reference into state_, not a copy. A
  // change to the inactive slot leaves hmi alone until ShiftFont selects it. For the active one,
  // the new width also replaces a value set with ESC &k#H.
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
  // A fresh slot drops the soft font and the requested pitch, height and weight together.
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
  // The slot holds its own copy of the face, so StrokeWeight can change its weight without
  // altering the font in fonts_.
  slot.soft_face = found->second;
  FontChanged(slot);
}

void PclInterpreter::Pitch(const PclCommand& c) {
  // Refusing zero also protects the division by the pitch in FontChanged.
  if (c.value <= 0 || c.value > 100) return;
  FontSlot& slot = SlotOf(c);
  slot.built_in.pitch = c.value;
  // Choosing a pitch gives up the soft font, and so does choosing a height.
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
  // Stored even while a soft font is selected, so the weight still holds once Pitch or Height
  // drops that font.
  slot.built_in.weight = weight;
  // A new weight alone does not part the printer from a soft font whose size it keeps (as
  // KOVIN2's bold return address after its font): the soft font's face is drawn in that weight.
  if (slot.soft_font_id) slot.soft_face.weight = weight;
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

// ---- Pages ----

PageFrame PclInterpreter::Frame() const {
  // The right and bottom strips become positions measured from the paper's left and top edges: on
  // letter paper 2550 - 75 = 2475 and 3300 - 150 = 3150.
  return {paper_.width,
          paper_.height,
          paper_.logical_left,
          paper_.logical_top + state_.top_margin,
          paper_.unprintable_left,
          paper_.unprintable_top,
          paper_.width - paper_.unprintable_right,
          paper_.height - paper_.unprintable_bottom};
}

void PclInterpreter::MarkPage() {
  if (page_begun_ || stopped_) return;
  // pages_ holds finished pages, so with a limit of 2 the run stops when a third page would begin.
  // A limit of zero or less means no limit. Callers must check for the stop before they draw.
  if (page_limit_ > 0 && static_cast<int>(pages_.size()) >= page_limit_) {
    stopped_ = true;  // a further page would begin: the limit is reached
    return;
  }
  canvas_.BeginPage(Frame());
  page_begun_ = true;
}

void PclInterpreter::CheckPrintable(MarkKind kind, double left, double top, double right,
                                    double bottom) {
  const PageFrame f = Frame();
  constexpr double kSlack = 1e-6;
  // Each entry pairs how far the mark reaches beyond an edge with its size in that direction. With
  // the printable top at 20, a cell from 10 to 50 is 10 of 40 dots outside, so it is cut; one from
  // -30 to 10 is 50 beyond with a size of 40, so it is wholly outside.
  const std::array<std::pair<Edge, std::pair<double, double>>, 4> overlaps{{
      {Edge::kTop, {f.printable_top - top, bottom - top}},
      {Edge::kBottom, {bottom - f.printable_bottom, bottom - top}},
      {Edge::kLeft, {f.printable_left - left, right - left}},
      {Edge::kRight, {right - f.printable_right, right - left}},
  }};
  // The first edge crossed names the mark; beyond it by its whole size, it is not printed.
  for (const auto& [edge, amounts] : overlaps) {
    const auto [beyond, size] = amounts;
    if (beyond <= kSlack) continue;
    ++current_.outside[{kind, edge, beyond < size - kSlack}];
    // Returning here counts a mark across a corner once, under the top or bottom edge, as those
    // come first.
    return;
  }
}

// The tallies lie outside state_, so the notes cover the whole run and ESC E does not clear them.
std::vector<std::string> PclInterpreter::Notes() const {
  std::vector<std::string> notes;
  if (job_control_lines_ > 0) {
    notes.push_back(std::to_string(job_control_lines_) + " job-control (PJL) lines skipped");
  }
  if (hpgl2_blocks_ > 0) {
    notes.push_back(std::to_string(hpgl2_blocks_) + " HP-GL/2 blocks skipped, not drawn");
  }
  for (const auto& [method, rows] : skipped_rows_) {
    notes.push_back("compression method " + std::to_string(method) +
                    " is unknown: " + std::to_string(rows) + " raster rows skipped");
  }
  for (const std::string& pattern : grey_patterns_) notes.push_back(pattern + " drawn as grey");
  if (!unknown_commands_.empty()) {
    std::string line = "not drawn:";
    for (const std::string& form : unknown_commands_) line += " " + form;
    notes.push_back(line);
  }
  return notes;
}

void PclInterpreter::EjectPage() {
  // An eject on an empty page must still give a sheet, so the page is begun here if no mark has
  // done it.
  MarkPage();
  if (!page_begun_) return;  // stopped at the page limit
  canvas_.EndPage(Frame());
  pages_.push_back(current_);
  current_ = {};
  page_begun_ = false;
  // Only y returns to the top; x is kept, so text after a form feed goes on in the same column.
  state_.y = state_.FirstBaseline();
  state_.raster.active = false;  // graphics end with the page
}

}  // namespace talven::render
