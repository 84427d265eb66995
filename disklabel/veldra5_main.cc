#include "disklabel/programs.h"
#include "platform/process/program_main.h"

int main(int argc, char** argv) {
  return talven::process::RunProgram(
      argc, argv,
      {"VELDRA5",
       "Prints diskette labels: a centred title and up to 40 file names or your own lines.",
       /*reads_drive_b=*/true},
      talven::disklabel::RunVeldra5);
}
