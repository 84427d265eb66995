#pragma once

#include "common/machine.h"

namespace talven::frames {

/// Prints the plain label frame and ejects the page; nothing on the screen.
void RunBoxframe(Machine& m);

/// Asks for the font to leave selected, prints the divided label frame, selects that font,
/// ejects the page and shows the closing notice.
void RunVeldra3(Machine& m);

/// Asks for a font number and makes that soft font the printer's primary font.
void RunFontpick(Machine& m);

}  // namespace talven::frames
