#pragma once

#include "common/machine.h"
#include "disklabel/build_profile.h"

namespace talven::disklabel {

/// The disk-label maker: start-up and fonts, title dialogue, bottom menu and dialogue, printing
/// and report, repeat; until the user quits at the font display.
void RunVeldra(Machine& m, const BuildProfile& profile);

/// The 40-file build.
void RunVeldra5(Machine& m);
/// The 30-file build.
void RunVeldra1(Machine& m);

}  // namespace talven::disklabel
