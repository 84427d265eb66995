#include "disklabel/settings_file.h"

#include <algorithm>

namespace talven::disklabel {
namespace {

// The item reading stops after 255 characters and leaves the closing quote behind, so the
// longest value that reads back whole is one shorter.
constexpr size_t kLongestValue = TextFile::kItemLimit - 1;

std::string StorableValue(std::string_view value) {
  std::string stored(value);
  std::erase(stored, '"');
  if (stored.size() > kLongestValue) stored.resize(kLongestValue);
  return stored;
}

}  // namespace

bool ReadSettings(TextFile& file, std::string_view name,
                  std::initializer_list<std::string*> fields) {
  try {
    file.Open(name, TextFile::Mode::kInput);
    if (!file.AtEnd()) {
      for (std::string* field : fields) *field = file.ReadItem();
    }
    file.Close();
    return true;
  } catch (const RunError&) {
  }
  file.Close();
  return false;
}

void WriteSettings(TextFile& file, std::string_view name,
                   std::initializer_list<std::string_view> values, Where where) {
  file.Open(name, TextFile::Mode::kOutput, where);
  for (std::string_view value : values) file.WriteQuoted(StorableValue(value), where);
  file.Close(where);
}

std::string InputSetting(Console& console, std::string_view prompt, Where where) {
  for (;;) {
    std::string answer = console.InputText(prompt, where);
    if (FitsQuotedRecord(answer)) return answer;
    console.Print({kSettingRefused});
  }
}

}  // namespace talven::disklabel
