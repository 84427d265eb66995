#include "disklabel/directory_listing.h"

#include <vector>

namespace talven::disklabel {
namespace {

constexpr size_t kFileNameLength = 12;

bool HasHyphenAt(std::string_view item, size_t column) {
  return item.size() >= column && item[column - 1] == '-';
}

// Scratch positions 1 to list size, kept apart from the listing while a move is made.
class ScratchTable {
 public:
  explicit ScratchTable(int list_size) : entries_(static_cast<size_t>(list_size)) {}
  std::string& operator()(int position) { return entries_.at(static_cast<size_t>(position - 1)); }

 private:
  std::vector<std::string> entries_;
};

void MoveTowardsTop(DirectoryTables& t, int from, int to, int list_size) {
  ScratchTable scratch(list_size);
  for (int p = 1; p < to; ++p) scratch(p) = t.entry(p);
  scratch(to) = t.entry(from);
  t.entry(from).clear();
  // Past the gap that the moved entry left (or any earlier gap), entries stay where they are.
  bool past_gap = false;
  for (int p = to + 1; p <= list_size; ++p) {
    if (t.entry(p - 1).empty() || past_gap) {
      scratch(p) = t.entry(p);
      past_gap = true;
    } else {
      scratch(p) = t.entry(p - 1);
    }
  }
  for (int p = 1; p <= list_size; ++p) t.entry(p) = scratch(p);
}

void MoveTowardsEnd(DirectoryTables& t, int from, int to, int list_size) {
  ScratchTable scratch(list_size);
  for (int p = 1; p < from; ++p) scratch(p) = t.entry(p);
  for (int p = from + 1; p <= to; ++p) scratch(p - 1) = t.entry(p);
  scratch(to) = t.entry(from);
  for (int p = to + 1; p <= list_size; ++p) scratch(p) = t.entry(p);
  for (int p = 1; p <= list_size; ++p) t.entry(p) = scratch(p);
}

}  // namespace

bool IsFileEntry(std::string_view item) { return HasHyphenAt(item, 26) && HasHyphenAt(item, 29); }

std::string FileNameOf(std::string_view entry) {
  return std::string(entry.substr(0, kFileNameLength));
}

void ReadListingInOrder(TextFile& file, DirectoryTables& tables) {
  tables.Clear();
  file.Open(kListingFile, TextFile::Mode::kInput);
  for (int p = 1; p <= DirectoryTables::kSize; ++p) {
    if (file.AtEnd()) break;
    tables.entry(p) = file.ReadItem();
  }
  file.Close();

  // The listing file's own line is left out, and with it any file whose name begins so.
  int n = 1;
  for (int p = 1; p <= DirectoryTables::kSize; ++p) {
    const std::string& entry = tables.entry(p);
    if (entry.empty() || !IsFileEntry(entry) || entry.starts_with("KWF")) continue;
    tables.name(n++) = FileNameOf(entry);
  }
}

void ReadFileEntries(TextFile& file, DirectoryTables& tables) {
  tables.Clear();
  file.Open(kListingFile, TextFile::Mode::kInput);
  int p = 1;
  while (p <= DirectoryTables::kSize && !file.AtEnd()) {
    std::string item = file.ReadItem();
    if (IsFileEntry(item)) tables.entry(p++) = std::move(item);
  }
  file.Close();
  RefreshNames(tables);
}

void RefreshNames(DirectoryTables& tables) {
  for (int p = 1; p <= DirectoryTables::kSize; ++p) tables.name(p) = FileNameOf(tables.entry(p));
}

bool IsValidMove(int from, int to, int list_size) {
  return from >= 1 && from <= DirectoryTables::kSize && to >= 1 && to <= list_size && to != from;
}

void MoveEntry(DirectoryTables& tables, int from, int to, int list_size) {
  if (to < from) {
    MoveTowardsTop(tables, from, to, list_size);
  } else {
    MoveTowardsEnd(tables, from, to, list_size);
  }
  RefreshNames(tables);
}

}  // namespace talven::disklabel
