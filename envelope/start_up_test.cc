#include "envelope/start_up.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/posix_disk.h"
#include "testing/fakes.h"
#include "testing/program_harness.h"

namespace talven::envelope {
namespace {

using testing::RecordingPort;
using testing::ScopedTempDir;
using testing::ScriptedKeys;

const char kMenuScreen[] =
    "\n"
    "This is the portion of the program to print the return address. Some\n"
    "things you are given no choice about - the return address will be printed\n"
    "as high on the envelope as is possible with a DeskJet and the program\n"
    "will specify printing be done at 6 lines per inch.\n"
    "\n"
    "With the lines per inch at such a setting the font you choose can not be\n"
    "more than 12 points with 10 points suggested. The following are your options\n"
    "at this stage:\n"
    "\n"
    "1. Enter a return address and send it to file.\n"
    "2. Enter a return address but do not send it to file.\n"
    "3. Use the address in the file.\n"
    "4. Do not print a return address.\n"
    "5. Quit.\n"
    "\n";

// The start-up screen up to the menu prompt, with `answer` typed for the closing font.
std::string StartUpScreen(std::string_view answer) {
  return std::string(
             "\n"
             "\n"
             "THIS PROGRAM IS SET UP FOR AND WILL ONLY FUNCTION WITH SOFT FONTS.\n"
             "\n"
             "WHAT IS THE NUMBER OF THE FONT YOU WANT THE PRINTER TO RETURN TO\n"
             "WHEN YOU ARE FINISHED WITH THIS PROGRAM ? ") +
         std::string(answer) + "\n" + kMenuScreen;
}

const char kInvalidEntryLines[] =
    "You have not made a valid entry. Try again. This message will remain\n"
    "for a few seconds (the exact length of time will depend on what computer\n"
    "you have), then the program will restart.\n";

// The text after the first `count` lines, as the screen shows it once they have scrolled away.
std::string DropLines(std::string text, int count) {
  for (int i = 0; i < count; ++i) text.erase(0, text.find('\n') + 1);
  return text;
}

// A typed line as its screen row shows it: trailing blanks are not kept.
std::string AsRow(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}

// Everything the start-up touches, with a log of the beep, the pause and the discarding of
// typed-ahead keys, and the screen as it stood during the pause.
class StartUpTest : public ::testing::Test, public Display, public Sleeper {
 protected:
  void Beep() override { log_.push_back("beep"); }
  void SleepMs(int milliseconds) override {
    log_.push_back("sleep " + std::to_string(milliseconds) + " after " +
                   std::to_string(keys_.discards()) + " discards");
    screen_during_pause_ = ScreenText();
  }

  std::string ScreenText() const {
    std::string text;
    for (int row = 0; row < Screen::kRows; ++row) text += screen_.RowText(row) + "\n";
    while (text.size() >= 2 && text.ends_with("\n\n")) text.pop_back();
    return text;
  }

  // Runs the start-up on `typed`; nothing when the keys ran out first.
  std::optional<MenuOption> Run(std::string_view typed) {
    keys_.Type(typed);
    try {
      return StartUp(machine_, job_);
    } catch (const InputEnded&) {
      return std::nullopt;
    }
  }

  ScopedTempDir dir_;
  ScriptedKeys keys_;
  Screen screen_{0, this};
  Console console_{screen_, keys_};
  RecordingPort port_;
  PrinterChannel printer_{port_};
  files::PosixDisk disk_{dir_.path().string()};
  TextFile file_{disk_};
  Machine machine_{console_, printer_, file_, *this};
  EnvelopeJob job_;
  std::vector<std::string> log_;
  std::string screen_during_pause_;
};

TEST_F(StartUpTest, AsksForTheClosingFontAndTheMenuChoice) {
  EXPECT_EQ(Run("9\r"), std::nullopt);
  EXPECT_EQ(ScreenText(), StartUpScreen("9") + "WHICH NUMBER ?\n");
  EXPECT_EQ(job_.closing_font, "9");
}

TEST_F(StartUpTest, EachOptionIsTakenAsTyped) {
  struct Case {
    const char* typed;
    MenuOption option;
  } cases[] = {
      {"1", MenuOption::kEnterAndSave}, {"2", MenuOption::kEnterOnly},
      {"3", MenuOption::kUseFile},      {"4", MenuOption::kNoReturnAddress},
      {"5", MenuOption::kQuit},         {" 4.0", MenuOption::kNoReturnAddress},
      {"3,7", MenuOption::kUseFile},    {"2abc", MenuOption::kEnterOnly},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string("\r") + c.typed + "\r"), c.option) << c.typed;
    EXPECT_EQ(job_.closing_font, "");
  }
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(port_.bytes(), "");
}

TEST_F(StartUpTest, AnInvalidValueBeepsPausesAndStartsAgain) {
  int restarts = 0;
  for (const char* typed : {"0", "6", "1.5", "-1", "abc", ""}) {
    log_.clear();
    EXPECT_EQ(Run(std::string("OLD\r") + typed + "\rNEW\r4\r"), MenuOption::kNoReturnAddress)
        << typed;
    // Keys typed during the pause are dropped only after it.
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "beep", "sleep 3000 after " + std::to_string(restarts) + " discards"}))
        << typed;
    EXPECT_EQ(keys_.discards(), ++restarts);
    // The three lines scroll the top of the start-up screen away.
    EXPECT_EQ(screen_during_pause_, DropLines(StartUpScreen("OLD"), 3) +
                                        AsRow(std::string("WHICH NUMBER ? ") + typed) +
                                        kInvalidEntryLines);
    // The restart clears the screen, asks for the closing font again and keeps the new answer.
    EXPECT_EQ(ScreenText(), StartUpScreen("NEW") + "WHICH NUMBER ? 4\n");
    EXPECT_EQ(job_.closing_font, "NEW");
    EXPECT_EQ(job_.menu_choice, 4.0f);
  }
  EXPECT_EQ(port_.bytes(), "");
}

}  // namespace
}  // namespace talven::envelope
