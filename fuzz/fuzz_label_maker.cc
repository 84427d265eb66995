// The label maker with a random directory listing and random answers from the bottom menu on:
// the moves of the file-order dialogue, the name table and the printing never read or write
// outside their tables, and the program ends in one of its ways.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/run_program.h"
#include "disklabel/programs.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // Byte 0 chooses the build and the bottom choice, bytes 1 and 2 the length of the listing.
  bool thirty_files = data[0] & 1;
  const char* choice = (data[0] & 2) ? "2\r" : "3\r";
  size_t listing_size = std::min<size_t>(size - 3, data[1] | (data[2] << 8));
  std::string listing(reinterpret_cast<const char*>(data + 3), listing_size);
  std::string answers(reinterpret_cast<const char*>(data + 3 + listing_size),
                      size - 3 - listing_size);

  talven::testing::MemoryDisk disk;
  disk.files()["FNUM"] = "\"5\"\r\n\"0\"\r\n";
  disk.files()["B:KWF"] = listing;
  talven::testing::TestMachine machine(disk, "\r1\r3\r\rABC\r" + std::string(choice) + answers);
  int status =
      machine.Run(thirty_files ? talven::disklabel::RunVeldra1 : talven::disklabel::RunVeldra5);
  if (status < 0 || status > 2) std::abort();
  return 0;
}
