#include "common/printer_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace talven {
namespace {

// Each command form against the bytes the printer expects, written out by hand.
TEST(PrinterCommandsTest, EachFormGivesItsExactBytes) {
  const struct {
    std::string built;
    std::string_view bytes;
  } cases[] = {
      {FontCommand("7"), "(7X"},
      {FontCommand(""), "(X"},
      {FontDefaultCommand("0"), "(0@"},
      {FontDefaultCommand("3"), "(3@"},
      {PitchCommand("20"), "(s20H"},
      {PitchCommand("16.67"), "(s16.67H"},
      {HeightCommand("6"), "(s6V"},
      {StrokeWeightCommand("3"), "(s3B"},
      {StrokeWeightCommand("-7"), "(s-7B"},
      {RowCommand(" 215"), "*p 215Y"},
      {RowCommand("190"), "*p190Y"},
      {ColumnCommand("62"), "*p62X"},
      {ColumnCommand("-5"), "*p-5X"},
      {DecipointRowCommand("3600"), "&a3600V"},
      {DecipointRowCommand(" 150"), "&a 150V"},
      {RightMarginCommand("200"), "&a200M"},
      {LineSpacingCommand("10"), "&l10D"},
      {LineSpacingCommand(""), "&lD"},
      {TopMarginCommand("0"), "&l0E"},
      {PerforationSkipCommand("0"), "&l0L"},
      {ParameterizedCommand(")s", "12", "W"), ")s12W"},
      {ParameterizedCommand("(", "", "@"), "(@"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.bytes);
}

TEST(PrinterCommandsTest, ControlCharactersAreTheirBytes) {
  EXPECT_EQ(kEsc, "\x1b");
  EXPECT_EQ(kFormFeed, "\x0c");
}

}  // namespace
}  // namespace talven
