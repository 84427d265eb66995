#include "render/paper.h"

namespace talven::render {

// The logical page's top edge is put at the paper's top edge, as PCL defines it; a DeskJet's
// paper path may place it a little lower (see the README). The printable area is a DeskJet
// 500's: 1/4 inch at the sides on letter (1/8 inch on A4), about 1/15 inch at the top and
// 1/2 inch at the bottom, where the sheet leaves the rollers.
const Paper kLetter{2550, 3300, 75, 2400, 0, 66, 75, 20, 75, 150};
const Paper kA4{2480, 3508, 71, 2338, 0, 70, 38, 20, 43, 150};

std::optional<Paper> PaperByName(std::string_view name) {
  if (name == "letter") return kLetter;
  if (name == "a4") return kA4;
  return std::nullopt;
}

}  // namespace talven::render
