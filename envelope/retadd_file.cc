#include "envelope/retadd_file.h"

namespace talven::envelope {

bool CanStoreInRetadd(const ReturnAddress& address) {
  if (!FitsQuotedRecord(address.font_id)) return false;
  for (const std::string& line : address.lines) {
    if (!FitsQuotedRecord(line)) return false;
  }
  return true;
}

void WriteRetadd(TextFile& file, const ReturnAddress& address) {
  file.Open(kRetaddName, TextFile::Mode::kOutput);
  file.WriteQuoted(address.font_id);
  for (const std::string& line : address.lines) file.WriteQuoted(line);
  file.Close();
}

std::optional<ReturnAddress> ReadRetadd(TextFile& file) {
  ReturnAddress address;
  try {
    file.Open(kRetaddName, TextFile::Mode::kInput);
    address.font_id = file.ReadItem();
    for (std::string& line : address.lines) line = file.ReadItem();
    file.Close();
  } catch (const RunError&) {
    return std::nullopt;
  }
  return address;
}

}  // namespace talven::envelope
