#pragma once

#include <string>
#include <string_view>

#include "common/text_file.h"
#include "disklabel/label_job.h"

namespace talven::disklabel {

/// The saved directory listing on drive B.
inline constexpr std::string_view kListingFile = "B:KWF";

/// True for a listing line with the hyphens of a date in columns 26 and 29.
bool IsFileEntry(std::string_view item);

/// The first 12 characters of a file entry: name, blank, extension.
std::string FileNameOf(std::string_view entry);

/// Reads the listing for a label in the listing's order: every item read counts toward the 115
/// positions; the names of the file entries, except those beginning with "KWF", fill the name
/// table from position 1. A missing listing is an untrapped error.
void ReadListingInOrder(TextFile& file, DirectoryTables& tables);

/// Reads only the file entries of the listing (up to 115 of them, the listing's own line
/// included) and takes their names.
void ReadFileEntries(TextFile& file, DirectoryTables& tables);

/// Sets every name to the file name of the listing entry at the same position.
void RefreshNames(DirectoryTables& tables);

/// Whether an entry can be moved: `from` within the table, `to` within the list, and not equal.
bool IsValidMove(int from, int to, int list_size);

/// Moves listing entry `from` to position `to` of the list of `list_size` names and refreshes
/// the names. Requires IsValidMove.
void MoveEntry(DirectoryTables& tables, int from, int to, int list_size);

}  // namespace talven::disklabel
