#include "cmdsend/parameter_commands.h"

namespace talven::cmdsend {
namespace {

constexpr std::string_view kLeftMargin[] = {
    "The farthest left the left margin can be set is column 0, which is also",
    "the default.",
};

constexpr std::string_view kRightMargin[] = {
    "The default setting for the right margin is column 79 (which gives an",
    "80 column page in conjunction with the default left margin setting of",
    "column 0).",
};

constexpr std::string_view kTopMargin[] = {
    "If you are also changing the left or right margins, they must have",
    "been done first. Zero (0) is the minimum setting here.",
};

constexpr std::string_view kPageLength[] = {
    "If you are also changing the left, right or top margins, they must have",
    "been done first. Use the enter key to start over.",
};

// The prompts keep their spellings: they are what the user has always seen.
constexpr ParameterCommand kCommands[] = {
    {34, {}, "HOW MANY CHARACTERS PER INCH ", "(s", "H", false},
    {35, {}, "HOW MANY 1/72's HIGH DO YOU WANT THE CHARACTERS ", "(s", "V", false},
    {54, {}, "HOW MANY LINES PER INCH ", "&l", "D", false},
    {60, {}, "NUMBER OF LINES ", {}, {}, false, Sends::kListEntry},
    {64, kLeftMargin, "WHAT COLUMN # DO YOU WANT AS THE LEFT MARGIN ", "&a", "L", false},
    {65, kRightMargin, "WHAT COLUMN # DO YOU WANT AS THE RIGHT MARGIN ", "&a", "M", false},
    {66, kTopMargin, "WHAT LINE # DO YOU WANT AS THE TOP MARGIN ", "&l", "E", false},
    {67, kPageLength, "HOW MANY LINES ", "&l", "P", true},
    {68, {}, "HOW MANY 1/48's OF AN INCH ", "&l", "C", false},
    {70, {}, "WHAT ROW NUMBER ", "&a", "R", false},
    {71, {}, "WHAT COLUMN NUMBER ", "&a", "C", false},
    {72, {}, "HOW MANY DECIPOINTS TO THE RIGHT OF THE LEFT MARGIN ", "&a", "H", false},
    {73, {}, "HOW MANY DECIPOINTS DOWN FROM THE TOP MARGIN ", "&a", "V", false},
    {74, {}, "HOW MANY DOTS TO THE RIGHT OF THE LEFT MARGIN ", "*p", "X", false},
    {75, {}, "HOW MANY DOTS DOWN FROM THE TOP MARGIN ", "*p", "Y", false},
    {76, {}, "HOW MANY 1/120 OF AN INCH ", "&k", "H", false},
    {81, {}, "HOW MANY PIXELS ", "*r", "S", false},
    {82, {}, "HOW MANY DOTS FOR X OFFSET ", "*b", "X", false},
    {83, {}, "HOW MANY DOTS FOR Y OFFSET ", "*b", "Y", false},
    {90, {}, "HOW MANY BYTES FOR TRANSFER GRAPHICS ", "*b", "W", false},
    {104, {}, "HOW MANY BYTES FOR TRANFER PRINT DATA ", "&p", "X", false},
    {123, {}, "FONT ID# ", "*c", "D", false},
    {124, {}, "ASCII CODE # ", "*c", "E", false},
    {130, {}, "# BYTES FOR CREAT FONT ", ")s", "W", false},
    {131, {}, "# BYTES FOR DOWNLOAD CHR. ", "(s", "W", false},
    {132, {}, "ID # FOR SELECT PRIMARY ", "(", "X", false},
    {133, {}, "ID # FOR SELECT SECONDARY ", ")", "X", false},
    {134, {}, "WHAT # ", "(", "@", false},
    {138, {}, "WHAT # ", ")", "@", false},
};

}  // namespace

std::span<const ParameterCommand> ParameterCommands() { return kCommands; }

const ParameterCommand* FindParameterCommand(Number number) {
  for (const ParameterCommand& command : kCommands) {
    if (number == static_cast<Number>(command.number)) return &command;
  }
  return nullptr;
}

}  // namespace talven::cmdsend
