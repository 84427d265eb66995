#pragma once

#include "common/machine.h"
#include "common/run_error.h"
#include "common/text_file.h"
#include "disklabel/build_profile.h"
#include "disklabel/label_job.h"

namespace talven::disklabel {

/// The bottom-section menu: sets the bottom choice.
void AskBottomChoice(Console& console, const BuildProfile& profile, LabelJob& job);

/// The dialogue of the bottom choice (file order, typed text or free font), if it has one. A
/// label printed again keeps what its dialogue collected the first time.
void RunBottomDialogue(Machine& m, const BuildProfile& profile, LabelJob& job);

/// Asks the ten typed lines of a choice-4 label.
void RunTypedTextDialogue(Console& console, const BuildProfile& profile, LabelJob& job);

/// Offers the BFONT settings of a choice-5 label, asks them if wanted, then the ten free lines.
void RunFreeFontDialogue(Machine& m, LabelJob& job);

/// The settings file of choice 5: bottom font, line spacing, start row.
inline constexpr std::string_view kBottomFontFile = "BFONT";

/// Saves the bottom font, line spacing and start row of the job in BFONT, so that the free-font
/// dialogue offers them next time. A failure is not trapped.
void SaveBottomFont(TextFile& file, const LabelJob& job, Where where = Where::current());

}  // namespace talven::disklabel
