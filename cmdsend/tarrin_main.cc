#include "cmdsend/programs.h"
#include "platform/process/program_main.h"

int main(int argc, char** argv) {
  return talven::process::RunProgram(
      argc, argv,
      {"TARRIN", "Sends single DeskJet commands chosen by their number in the command list."},
      talven::cmdsend::RunTarrin);
}
