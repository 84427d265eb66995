// Item and line reading of any file content never crash, never return more than 255 characters,
// and always come to the end of the data.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/text_file.h"
#include "testing/fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  talven::testing::MemoryDisk disk;
  // The first byte chooses line or item reading and the size of the system's reads.
  bool lines = data[0] & 1;
  disk.set_read_size(1 + (data[0] >> 1));
  disk.files()["F"] = std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  talven::TextFile file(disk);
  file.Open("F", talven::TextFile::Mode::kInput);
  for (size_t readings = 0; readings <= size; ++readings) {
    try {
      bool at_end = file.AtEnd();
      std::string text = lines ? file.ReadLine() : file.ReadItem();
      if (text.size() > 255) std::abort();
      if (at_end) std::abort();  // nothing can be read past the end
    } catch (const talven::RunError& error) {
      if (error.number() != 62) std::abort();
      return 0;
    }
  }
  // Every reading consumes at least one byte, so the data must have ended by now.
  std::abort();
}
