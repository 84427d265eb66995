#include "tests/scenarios.h"

#include <cctype>

#include "cmdsend/programs.h"
#include "disklabel/programs.h"
#include "envelope/kovin2.h"
#include "frames/programs.h"
#include "rulers/programs.h"
#include "setup/programs.h"

namespace talven::testing {

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

std::string ScenarioTestName(const ::testing::TestParamInfo<Scenario>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

std::vector<Scenario> AllScenarios() {
  std::string merlox;
  for (int i = 1; i <= 150; ++i) merlox += "&l" + std::to_string(i) + "D\r\n";
  // The recipient dialogue with every default and the two lines D and E.
  const std::string recipient = "\n\n\n\n\nD\nE\n\n\n\n\n";
  const std::string retadd = "\"5\"\r\n\"A\"\r\n\"B\"\r\n\"C\"\r\n\"\"\r\n";
  // The label maker: fonts 5 and 0, a listing of four files with the listing's own line.
  const std::string fnum = "\"5\"\r\n\"0\"\r\n";
  const std::string kwf =
      "\r\n Volume in drive B has no label\r\n Directory of  B:\\\r\n\r\n"
      "A        TXT      1024  1-02-90  12:00p\r\n"
      "KWF                  0  1-02-90  12:00p\r\n"
      "B                   12  1-02-90  12:00p\r\n"
      "GAMES        <DIR>      1-02-90  12:00p\r\n"
      "C        EXE     25307  3-17-87  12:00p\r\n"
      "        5 File(s)    123904 bytes free\r\n";
  const std::map<std::string, std::string> label_files = {{"FNUM", fnum}, {"B:KWF", kwf}};
  std::string lines;
  for (int i = 1; i <= 10; ++i) lines += "L" + std::to_string(i) + "\r";
  // One-line title ABC without moves, up to the bottom menu.
  const std::string abc = "\r1\r3\r\rABC\r";
  return {
      {"VELDRA5 nothing below, new FNUM",
       disklabel::RunVeldra5,
       "5\r0\r1\r2\r10\rY\r1\r4\rABC\r1\r\rq\r",
       {{"B:KWF", kwf}}},
      {"VELDRA5 listing order printed twice", disklabel::RunVeldra5,
       "\r2\r1\r7\r2\r5\rY\r2\r3\r1\r4\rABC\rDEF\r2\rY\r\rq\r", label_files},
      {"VELDRA5 arranged order", disklabel::RunVeldra5, abc + "3\r5\r1\rf\rQ\r\rq\r", label_files},
      {"VELDRA5 typed text", disklabel::RunVeldra5, abc + "4\r" + lines + "Y\r\rq\r", label_files},
      {"VELDRA5 free font", disklabel::RunVeldra5, abc + "5\r7\r8\r400\r" + lines + "\rq\r",
       label_files},
      {"VELDRA1 listing order", disklabel::RunVeldra1, abc + "2\r\rq\r", label_files},
      {"VELDRA1 arranged order", disklabel::RunVeldra1, abc + "3\r2\r30\rQ\rY\r\rq\r", label_files},
      {"VELDRA1 typed text", disklabel::RunVeldra1, abc + "4\r" + lines + "q\r", label_files},
      {"VELDRA1 free font from BFONT",
       disklabel::RunVeldra1,
       abc + "5\r\r" + lines + "\rq\r",
       {{"FNUM", fnum}, {"BFONT", "\"7\"\r\n\"8\"\r\n\"400\"\r\n"}}},
      {"VELDRA1 invalid choice", disklabel::RunVeldra1, abc + "6\r\rq\r", label_files},
      {"BOXFRAME", frames::RunBoxframe, "", {}},
      {"VELDRA3", frames::RunVeldra3, "5\r", {}},
      {"FONTPICK", frames::RunFontpick, "12\r", {}},
      {"TARRIN", cmdsend::RunTarrin, "35\r12\r34\r10\r7\r0\r", {{"MERLOX", merlox}}},
      {"SETUP", setup::RunSetup, "fonts\r", {{"FONTS.SUP", "&l6D\r\n(s10H\r\n*p300X\r\n"}}},
      {"MIRELA", rulers::RunMirela, "12\n5\n", {}},
      {"MIRELO", rulers::RunMirelo, "", {}},
      {"KOVIN2 typed and saved, printed twice",
       envelope::RunKovin2,
       "9\n1\n5\nA\nB\nC\n\n" + recipient + "Y\n\n",
       {{"RETADD", "old"}}},
      {"KOVIN2 typed", envelope::RunKovin2, "9\n2\n5\nA\nB\nC\n\n" + recipient + "\n", {}},
      {"KOVIN2 from RETADD", envelope::RunKovin2, "\n3\n" + recipient + "\n", {{"RETADD", retadd}}},
      {"KOVIN2 without return address", envelope::RunKovin2, "9\n4\n" + recipient + "\n", {}},
  };
}

}  // namespace talven::testing
