#pragma once

#include <cstddef>

#include "common/number.h"
#include "disklabel/build_profile.h"
#include "disklabel/label_job.h"

namespace talven::disklabel {

/// The dot column of the first title line: the centred start rounded down and held at 0 or
/// more, then the moves added as they stand (a fractional move keeps its fraction).
Number Line1Column(const BuildProfile& profile, size_t characters, Number right_move,
                   Number left_move);

/// The dot column of the second title line: the centred start plus the moves, only the sum
/// rounded down; held at 0 or more only where the profile says so.
Number Line2Column(const BuildProfile& profile, size_t characters, Number right_move,
                   Number left_move);

/// Sets the column text of each title line from its text and moves.
void ComputeLine1Column(const BuildProfile& profile, TitleLine& line);
void ComputeLine2Column(const BuildProfile& profile, TitleLine& line);

}  // namespace talven::disklabel
