#include "frames/programs.h"
#include "platform/process/program_main.h"

int main(int argc, char** argv) {
  return talven::process::RunProgram(
      argc, argv,
      {"VELDRA3",
       "Prints an empty divided label frame and leaves a soft font of your choice selected."},
      talven::frames::RunVeldra3);
}
