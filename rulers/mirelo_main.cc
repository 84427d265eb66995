#include "platform/process/program_main.h"
#include "rulers/programs.h"

int main(int argc, char** argv) {
  return talven::process::RunProgram(
      argc, argv,
      {"MIRELO", "Prints a ruler graduated in decipoints down the left edge of a page."},
      talven::rulers::RunMirelo);
}
