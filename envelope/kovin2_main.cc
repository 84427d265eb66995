#include "envelope/kovin2.h"
#include "platform/process/program_main.h"

int main(int argc, char** argv) {
  return talven::process::RunProgram(
      argc, argv,
      {"KOVIN2",
       "Prints envelopes: a return address at the top and a recipient address of up to "
       "six lines."},
      talven::envelope::RunKovin2);
}
