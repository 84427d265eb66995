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

/// True for a line in the layout that every DOS directory listing shares: a name of 1 to 8
/// characters from column 1, padded with blanks to column 8, a blank in column 9, an extension
/// of up to 3 characters from column 10, then after blanks a size (digits, possibly grouped in
/// threes by commas or points) or "<DIR>", then after blanks a date month-day-year with hyphens
/// and a year of two or four digits, ended by a blank or the end of the line.
bool HasDirectoryLineLayout(std::string_view line);

/// The first 12 characters of a file entry: name, blank, extension.
std::string FileNameOf(std::string_view entry);

/// Reads the listing for a label in the listing's order: every item read counts toward the 115
/// positions; the names of the file entries, except those beginning with "KWF", fill the name
/// table from position 1. A file entry is an item that IsFileEntry, or the first item of a line
/// that HasDirectoryLineLayout (a line that a comma splits into several items is judged whole,
/// as far as its items were read, and only its first item can be an entry by its layout). A
/// missing listing is an untrapped error.
void ReadListingInOrder(TextFile& file, DirectoryTables& tables);

/// Reads only the file entries of the listing, as ReadListingInOrder tells them (up to 115 of
/// them, the listing's own line included), and takes their names.
void ReadFileEntries(TextFile& file, DirectoryTables& tables);

/// Sets every name to the file name of the listing entry at the same position.
void RefreshNames(DirectoryTables& tables);

/// Whether an entry can be moved: `from` within the table, `to` within the list, and not equal.
bool IsValidMove(int from, int to, int list_size);

/// Moves listing entry `from` to position `to` of the list of `list_size` names and refreshes
/// the names. Requires IsValidMove.
void MoveEntry(DirectoryTables& tables, int from, int to, int list_size);

}  // namespace talven::disklabel
