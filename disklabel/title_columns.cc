#include "disklabel/title_columns.h"

#include <cmath>

namespace talven::disklabel {
namespace {

// Every character of a title font is taken to be this many dots wide.
constexpr Number kDotsPerTitleCharacter = 75.6f;

Number CentredStart(const BuildProfile& profile, size_t characters) {
  return (profile.centring_width - kDotsPerTitleCharacter * static_cast<Number>(characters)) / 2;
}

}  // namespace

Number Line1Column(const BuildProfile& profile, size_t characters, Number right_move,
                   Number left_move) {
  Number column = std::floor(CentredStart(profile, characters));
  if (column < 0) column = 0;
  return column + right_move + left_move;
}

Number Line2Column(const BuildProfile& profile, size_t characters, Number right_move,
                   Number left_move) {
  Number column = std::floor(CentredStart(profile, characters) + right_move + left_move);
  if (profile.line2_held_at_zero && column < 0) column = 0;
  return column;
}

void ComputeLine1Column(const BuildProfile& profile, TitleLine& line) {
  line.column_text =
      NumberText(Line1Column(profile, line.text.size(), line.right_move, line.left_move));
}

void ComputeLine2Column(const BuildProfile& profile, TitleLine& line) {
  line.column_text =
      NumberText(Line2Column(profile, line.text.size(), line.right_move, line.left_move));
}

}  // namespace talven::disklabel
