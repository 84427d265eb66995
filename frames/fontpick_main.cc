#include "frames/programs.h"
#include "platform/process/program_main.h"

int main(int argc, char** argv) {
  return talven::process::RunProgram(
      argc, argv,
      {"FONTPICK", "Makes a soft font, named by its font ID, the printer's primary font."},
      talven::frames::RunFontpick);
}
