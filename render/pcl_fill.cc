// Area fills (rectangles and rules).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "render/pcl_interpreter.h"

namespace talven::render {
namespace {

struct ShadeLevel {
  int up_to;   ///< the highest percentage of ESC *c#G that gives this level
  double ink;  ///< the share of black drawn
};
// The printer's shading steps: a requested percentage is rounded to the step it falls in.
constexpr std::array<ShadeLevel, 9> kShades{{
    {0, 0},
    {2, 0.02},
    {10, 0.10},
    {20, 0.15},
    {35, 0.30},
    {55, 0.45},
    {80, 0.70},
    {99, 0.90},
    {100, 1.0},
}};

/// Cross-hatch and user patterns are drawn as this much grey.
constexpr double kPatternInk = 0.3;

double ShadeInk(int percent) {
  for (const ShadeLevel& level : kShades) {
    if (percent <= level.up_to) return level.ink;
  }
  return 1.0;
}

}  // namespace

void PclInterpreter::FillWidthDots(const PclCommand& c) {
  if (c.value >= 0) state_.fill_width = std::trunc(c.value);
}

void PclInterpreter::FillHeightDots(const PclCommand& c) {
  if (c.value >= 0) state_.fill_height = std::trunc(c.value);
}

void PclInterpreter::FillWidthDecipoints(const PclCommand& c) {
  if (c.value >= 0) state_.fill_width = TwoDecimals(c.value) * kDotsPerDecipoint;
}

void PclInterpreter::FillHeightDecipoints(const PclCommand& c) {
  if (c.value >= 0) state_.fill_height = TwoDecimals(c.value) * kDotsPerDecipoint;
}

void PclInterpreter::FillPattern(const PclCommand& c) {
  if (c.value >= 0) state_.fill_pattern = WholeNumber(std::min(c.value, 1e6));
}

void PclInterpreter::FillRectangle(const PclCommand& c) {
  FillMark mark;
  switch (WholeNumber(c.value)) {
    case 0:  // solid black
    case 5:  // the current pattern, solid black unless another was chosen
      break;
    case 1:
      mark.white = true;
      break;
    case 2:
      mark.ink = ShadeInk(std::clamp(state_.fill_pattern, 0, 100));
      break;
    case 3:
      mark.ink = kPatternInk;
      grey_patterns_.insert("cross-hatch pattern " + std::to_string(state_.fill_pattern));
      break;
    case 4:
      mark.ink = kPatternInk;
      grey_patterns_.insert("user-defined pattern " + std::to_string(state_.fill_pattern));
      break;
    default:
      return;
  }
  // The rectangle hangs from the cursor to the right and down, inside the logical page.
  const double left = std::clamp(state_.x, 0.0, paper_.logical_width);
  const double right = std::clamp(state_.x + state_.fill_width, 0.0, paper_.logical_width);
  const double top = std::clamp(state_.y, 0.0, state_.page_length);
  const double bottom = std::clamp(state_.y + state_.fill_height, 0.0, state_.page_length);
  if (right <= left || bottom <= top || (!mark.white && mark.ink <= 0)) return;
  if (mark.white && !page_begun_) return;  // white on an empty page changes nothing
  MarkPage();
  if (stopped_) return;
  mark.x = paper_.logical_left + left;
  mark.y = paper_.logical_top + top;
  mark.width = right - left;
  mark.height = bottom - top;
  canvas_.DrawFill(mark);
  ++current_.fills;
  if (!mark.white) {
    CheckPrintable(MarkKind::kFill, mark.x, mark.y, mark.x + mark.width, mark.y + mark.height);
  }
}

}  // namespace talven::render
