#include "disklabel/label_job.h"

namespace talven::disklabel {

BottomKind BottomKindOf(Number bottom_choice) {
  if (bottom_choice == 2) return BottomKind::kListingOrder;
  if (bottom_choice == 3) return BottomKind::kArrangedOrder;
  if (bottom_choice == 4) return BottomKind::kTypedText;
  if (bottom_choice == 5) return BottomKind::kFreeFont;
  return BottomKind::kNothing;
}

void LabelJob::ResetMoves() {
  for (TitleLine* line : {&line1, &line2}) {
    line->right_move = line->left_move = line->up_move = line->down_move = 0;
  }
}

}  // namespace talven::disklabel
