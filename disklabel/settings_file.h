#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/run_error.h"
#include "common/text_file.h"

namespace talven::disklabel {

/// The small settings files of the label maker (FNUM, BFONT): one quoted record per value.

/// Reads one item per field, in order, under error trapping. A file that is empty from its start
/// leaves the fields as they were. Returns false when the file is missing, short or unreadable;
/// files are closed either way.
bool ReadSettings(TextFile& file, std::string_view name,
                  std::initializer_list<std::string*> fields);

/// Replaces the file with one quoted record per value. The old file stays as it was until the
/// new one is complete. A value the format cannot give back (a double quote, or 255 characters
/// that would swallow the closing quote) is stored without its double quotes and cut to 254
/// characters.
void WriteSettings(TextFile& file, std::string_view name,
                   std::initializer_list<std::string_view> values, Where where = Where::current());

/// A text prompted entry for a value that goes into a settings file: an answer that the file
/// could not give back is refused with a message, and the question is asked again.
std::string InputSetting(Console& console, std::string_view prompt, Where where = Where::current());

/// The message shown when InputSetting refuses an answer.
inline constexpr std::string_view kSettingRefused =
    "That can not be saved: no double quotes, and at most 254 characters.";

}  // namespace talven::disklabel
