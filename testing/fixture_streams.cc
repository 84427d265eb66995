#include "testing/fixture_streams.h"

#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>

#include "common/console.h"
#include "common/machine.h"
#include "common/number.h"
#include "common/printer_channel.h"
#include "common/run_program.h"
#include "common/screen.h"
#include "common/text_file.h"
#include "disklabel/build_profile.h"
#include "disklabel/programs.h"
#include "disklabel/title_columns.h"
#include "envelope/kovin2.h"
#include "frames/programs.h"
#include "rulers/programs.h"
#include "testing/fakes.h"

namespace talven::render::testing {
namespace {

using Files = std::map<std::string, std::string>;

/// The answers typed one after the other, each ended with Enter.
std::string Typed(std::string_view program, std::initializer_list<std::string_view> answers) {
  std::string keys;
  for (const std::string_view answer : answers) {
    if (answer.find_first_of("\r\n") != std::string_view::npos) {
      throw std::logic_error(std::string(program) + ": an answer holds a line end");
    }
    keys += answer;
    keys += '\r';
  }
  return keys;
}

/// The bytes that `body` sends to the printer with `keys` typed and `files` on the disk.
std::string Printed(std::string_view program, ProgramBody body, std::string_view keys,
                    const Files& files = {}) {
  Screen screen;
  talven::testing::ScriptedKeys typed(keys);
  talven::testing::RecordingPort port;
  talven::testing::RecordingSleeper sleeper;
  talven::testing::MemoryDisk disk;
  disk.files() = files;
  Console console(screen, typed);
  PrinterChannel printer(port);
  TextFile file(disk);
  Machine machine{console, printer, file, sleeper};
  std::string message;
  const int status = RunBody(machine, body, &message);
  if (status != kExitNormal || typed.left() != 0) {
    throw std::logic_error(std::string(program) + " ended with status " + std::to_string(status) +
                           " and " + std::to_string(typed.left()) + " keys unread: " + message);
  }
  return port.bytes();
}

}  // namespace

std::string BoxframeStream() { return Printed("BOXFRAME", frames::RunBoxframe, ""); }

std::string MirelaStream(std::string_view favourite_font, std::string_view exit_font) {
  return Printed("MIRELA", rulers::RunMirela, Typed("MIRELA", {favourite_font, exit_font}));
}

std::string MireloStream() { return Printed("MIRELO", rulers::RunMirelo, ""); }

std::string KovinEnvelopeStream(std::string_view line1, std::string_view line2) {
  // Closing font, menu option, the five settings, the six recipient lines, another envelope.
  const std::string keys =
      Typed("KOVIN2", {"", "4", "", "", "", "", "", line1, line2, "", "", "", "", ""});
  return Printed("KOVIN2", envelope::RunKovin2, keys);
}

std::string VeldraTitleLabelStream(std::string_view title, std::string_view title_font,
                                   std::string_view exit_font) {
  const std::string fonts =
      "\"" + std::string(title_font) + "\"\r\n\"" + std::string(exit_font) + "\"\r\n";
  // Keep the fonts, one title line, no move across, none up or down, the title, bottom choice
  // 1, no second label, quit at the fonts.
  const std::string keys = Typed("VELDRA5", {"", "1", "3", "", title, "1", "", "Q"});
  return Printed("VELDRA5", disklabel::RunVeldra5, keys, {{"FNUM", fonts}});
}

int VeldraTitleColumn(int characters) {
  if (characters < 0) throw std::logic_error("a title has no negative length");
  return WholePart(
      disklabel::Line1Column(disklabel::kVeldra5Profile, static_cast<size_t>(characters), 0, 0));
}

}  // namespace talven::render::testing
