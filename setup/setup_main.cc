#include "platform/process/program_main.h"
#include "setup/programs.h"

int main(int argc, char** argv) {
  return talven::process::RunProgram(
      argc, argv,
      {"SETUP", "Sends the printer commands of a setup file (NAME.SUP) to the printer.",
       /*reads_drive_b=*/true},
      talven::setup::RunSetup);
}
