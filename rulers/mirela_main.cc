#include "platform/process/program_main.h"
#include "rulers/programs.h"

int main(int argc, char** argv) {
  return talven::process::RunProgram(
      argc, argv,
      {"MIRELA", "Prints a ruler graduated in printer dots down the left edge of a page."},
      talven::rulers::RunMirela);
}
