#pragma once

#include "common/machine.h"
#include "disklabel/build_profile.h"
#include "disklabel/label_job.h"

namespace talven::disklabel {

/// Reads the file entries of the listing, shows them and lets the user move entries to other
/// positions, or print a list of the entries beyond the first 30, until the user answers Q.
void RunFileOrderDialogue(Machine& m, const BuildProfile& profile, LabelJob& job);

/// Shows the ten rows of the list: number and name of each position, in the profile's columns.
void ShowFileRows(Console& console, const BuildProfile& profile, const DirectoryTables& tables);

/// Prints the numbered names 31 to 112 in three columns, in the font the printer holds.
void PrintFurtherFiles(PrinterChannel& printer, const DirectoryTables& tables);

}  // namespace talven::disklabel
