#include "cmdsend/command_list.h"

namespace talven::cmdsend {

void CommandList::Read(TextFile& file, Where where) {
  file.Open("MERLOX", TextFile::Mode::kInput, where);
  for (int k = 1; k <= kLastEntry; ++k) {
    if (file.AtEnd(where)) break;
    entries_[k] = file.ReadItem(where);
  }
  file.Close(where);
}

const std::string* CommandList::Find(int index) const {
  if (index < 0 || index > kLastEntry) return nullptr;
  return &entries_[static_cast<size_t>(index)];
}

}  // namespace talven::cmdsend
