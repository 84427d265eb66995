#include "frames/programs.h"
#include "platform/process/program_main.h"

int main(int argc, char** argv) {
  return talven::process::RunProgram(
      argc, argv, {"BOXFRAME", "Prints an empty label frame of half blocks and ejects the page."},
      talven::frames::RunBoxframe);
}
