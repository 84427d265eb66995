#pragma once

#include <string>

namespace talven::cmdsend {

/// The screen of a TARRIN cycle up to its command-number question (for the tests).
inline std::string HelpScreen() {
  return "\n\n"
         "In order to use this program you MUST have previously used the program\n"
         "ZENTAL to produce a numbered list of commands for the DeskJet. That list,\n"
         "incidently, was taken directly from the Escape Sequence/Control Summary\n"
         "in the rear of the manual for the DeskJet PLUS and is in the same order.\n"
         "\n"
         "Everything you can do with this program can also be done with the program\n"
         "OMVAR. OMVAR, of course, does a few other things as well.\n"
         "\n"
         "To use this program, you should have the list poduced by ZENTAL so you can\n"
         "obtain the numbers that will be requested. Also the MERLOX file MUST BE\n"
         "IN THE CURRENT DIRECTORY.\n"
         "\n"
         "The entire purpose of TARRIN is to send commands to the DeskJet printer.\n"
         "\n"
         "Use the enter key with no entry to quit.\n"
         "\n"
         "WHAT IS THE NUMBER OF THE COMMAND YOU WANT TO SEND ?";
}

}  // namespace talven::cmdsend
