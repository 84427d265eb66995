#include "paper.h"

namespace talven::preview {

// The logical page's top edge is put at the paper's top edge, as PCL defines it; a DeskJet's
// paper path may place it a little lower (see the README).
const Paper kLetter{2550, 3300, 75, 2400, 0, 66};
const Paper kA4{2480, 3508, 71, 2338, 0, 70};

std::optional<Paper> PaperByName(std::string_view name) {
  if (name == "letter") return kLetter;
  if (name == "a4") return kA4;
  return std::nullopt;
}

}  // namespace talven::preview
