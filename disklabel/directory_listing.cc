#include "disklabel/directory_listing.h"

#include <vector>

namespace talven::disklabel {
namespace {

constexpr size_t kFileNameLength = 12;
// No line of a directory listing is longer than a line that line reading delivers whole.
constexpr size_t kLongestLine = TextFile::kItemLimit;

bool HasHyphenAt(std::string_view item, size_t column) {
  return item.size() >= column && item[column - 1] == '-';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits from `at` on; `at` moves past them.
size_t SkipDigits(std::string_view line, size_t& at) {
  size_t start = at;
  while (at < line.size() && IsDigit(line[at])) ++at;
  return at - start;
}

// At least one blank from `at` on; `at` moves past all of them.
bool SkipBlanks(std::string_view line, size_t& at) {
  size_t start = at;
  while (at < line.size() && line[at] == ' ') ++at;
  return at > start;
}

// A field of a DOS name: `min_length` or more characters that are neither blanks nor control
// characters, left-aligned and padded with blanks. A blank inside the field ("0 dir(s)")
// rules it out.
bool IsNameField(std::string_view field, size_t min_length) {
  size_t length = 0;
  while (length < field.size() && static_cast<unsigned char>(field[length]) > ' ') ++length;
  if (length < min_length) return false;
  return field.substr(length).find_first_not_of(' ') == std::string_view::npos;
}

// "<DIR>", or a size: plain digits, or groups of three digits after a first group of one to
// three, all divided by the same sign, a comma or a point (as the country settings have it).
bool SkipSize(std::string_view line, size_t& at) {
  constexpr std::string_view kDirectory = "<DIR>";
  if (line.substr(at).starts_with(kDirectory)) {
    at += kDirectory.size();
    return true;
  }
  size_t first_group = SkipDigits(line, at);
  if (first_group == 0) return false;
  if (at == line.size() || (line[at] != ',' && line[at] != '.')) return true;
  if (first_group > 3) return false;
  char separator = line[at];
  while (at < line.size() && line[at] == separator) {
    ++at;
    if (SkipDigits(line, at) != 3) return false;
  }
  return true;
}

// A date month-day-year with hyphens, a year of two or four digits, then a blank or the end.
bool IsDateAt(std::string_view line, size_t at) {
  for (int part = 0; part < 2; ++part) {
    size_t digits = SkipDigits(line, at);
    if (digits < 1 || digits > 2 || at == line.size() || line[at] != '-') return false;
    ++at;
  }
  size_t year_digits = SkipDigits(line, at);
  return (year_digits == 2 || year_digits == 4) && (at == line.size() || line[at] == ' ');
}

// One item of the listing and the place it has in its line.
struct ListingItem {
  std::string text;
  bool starts_line = true;
  TextFile::ItemEnd end = TextFile::ItemEnd::kLine;
};

// Reads the items of the listing and notes which of them begin a line.
class ListingReader {
 public:
  explicit ListingReader(TextFile& file) : file_(file) {}
  bool AtEnd() { return file_.AtEnd(); }
  ListingItem Read() {
    ListingItem item;
    item.text = file_.ReadItem();
    item.starts_line = at_line_start_;
    item.end = file_.last_item_end();
    at_line_start_ = item.end == TextFile::ItemEnd::kLine;
    return item;
  }

 private:
  TextFile& file_;
  bool at_line_start_ = true;
};

// The line that begins with items[first], put together again from the items read of it: a
// comma where a comma divided two of them.
std::string LineFrom(const std::vector<ListingItem>& items, size_t first) {
  std::string line = items[first].text;
  for (size_t i = first; i + 1 < items.size() && items[i].end != TextFile::ItemEnd::kLine; ++i) {
    if (items[i].end == TextFile::ItemEnd::kComma) line += ',';
    line += items[i + 1].text;
  }
  return line;
}

// Whether items[i] is a file entry. A line holding a comma comes in several items: the first
// holds the name (and the start of the size) and is judged with the rest of the line; the
// others are entries only by their own date columns, as every item is.
bool IsEntry(const std::vector<ListingItem>& items, size_t i) {
  if (IsFileEntry(items[i].text)) return true;
  return items[i].starts_line && HasDirectoryLineLayout(LineFrom(items, i));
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

bool HasDirectoryLineLayout(std::string_view line) {
  constexpr size_t kNameColumns = 8, kExtensionColumn = 10, kExtensionColumns = 3;
  if (line.size() <= kExtensionColumn + kExtensionColumns) return false;
  if (!IsNameField(line.substr(0, kNameColumns), 1) || line[kNameColumns] != ' ') return false;
  if (!IsNameField(line.substr(kExtensionColumn - 1, kExtensionColumns), 0)) return false;
  size_t at = kExtensionColumn - 1 + kExtensionColumns;
  return SkipBlanks(line, at) && SkipSize(line, at) && SkipBlanks(line, at) && IsDateAt(line, at);
}

std::string FileNameOf(std::string_view entry) {
  return std::string(entry.substr(0, kFileNameLength));
}

void ReadListingInOrder(TextFile& file, DirectoryTables& tables) {
  tables.Clear();
  file.Open(kListingFile, TextFile::Mode::kInput);
  // Reading stops at the limit even inside a line: a line whose date lies beyond it is no entry.
  ListingReader reader(file);
  std::vector<ListingItem> items;
  while (items.size() < static_cast<size_t>(DirectoryTables::kSize) && !reader.AtEnd()) {
    items.push_back(reader.Read());
  }
  file.Close();

  // The listing file's own line is left out, and with it any file whose name begins so.
  int n = 1;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& entry = items[i].text;
    tables.entry(static_cast<int>(i + 1)) = entry;
    if (entry.empty() || !IsEntry(items, i) || entry.starts_with("KWF")) continue;
    tables.name(n++) = FileNameOf(entry);
  }
}

void ReadFileEntries(TextFile& file, DirectoryTables& tables) {
  tables.Clear();
  file.Open(kListingFile, TextFile::Mode::kInput);
  ListingReader reader(file);
  std::vector<ListingItem> line;
  int p = 1;
  while (p <= DirectoryTables::kSize && !reader.AtEnd()) {
    line.assign(1, reader.Read());
    // A line that a comma divides is judged by its layout once its items are read, up to the
    // length of the longest line a listing has; the items of a longer line beyond it are read
    // one by one, like every other item, so a file of one endless line is never held whole.
    if (line[0].starts_line && !IsFileEntry(line[0].text)) {
      size_t length = line[0].text.size();
      while (line.back().end != TextFile::ItemEnd::kLine && length <= kLongestLine &&
             !reader.AtEnd()) {
        line.push_back(reader.Read());
        length += line.back().text.size() + 1;
      }
    }
    for (size_t i = 0; i < line.size() && p <= DirectoryTables::kSize; ++i) {
      if (IsEntry(line, i)) tables.entry(p++) = line[i].text;
    }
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
