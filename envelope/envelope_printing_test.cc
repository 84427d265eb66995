#include "envelope/envelope_printing.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fakes.h"

namespace talven::envelope {
namespace {

using testing::Hex;
using testing::RecordingPort;

const std::string kCrLf = "\r\n";
const std::string kEmptyReturnBlock =
    Hex("1B 26 6C 30 4C 1B 26 61 30 56 1B 28 58 1B 26 6C 36 44 1B 28 73 33 42") + kCrLf + kCrLf +
    kCrLf + kCrLf;
// Recipient lines 2 to 6 with nothing of their own and dots right 1200 carried from line 1.
const std::string kCarried1200 = "\x1b*p1200X";

// The job that the default answers give: line 1 at 650 dots down, 3 lines per inch, 1200
// dots right, the current font; lines 2 to 6 with no settings of their own.
EnvelopeJob DefaultJob() {
  EnvelopeJob job;
  job.layouts[0] = {"650", "3", "1200", ""};
  return job;
}

std::string Printed(EnvelopeJob& job) {
  RecordingPort port;
  PrinterChannel printer(port);
  PrintEnvelope(printer, job);
  return port.bytes();
}

TEST(EnvelopePrinting, EmptyReturnAddressStillSendsTheWholeBlock) {
  EnvelopeJob job = DefaultJob();
  job.recipient_lines = {"D", "E", "", "", "", ""};
  std::string expected =
      kEmptyReturnBlock +
      Hex("1B 26 6C 33 44 1B 2A 70 36 35 30 59 1B 2A 70 31 32 30 30 58 44 0D 0A") +
      Hex("1B 2A 70 31 32 30 30 58 45 0D 0A");
  for (int i = 0; i < 4; ++i) expected += kCarried1200 + kCrLf;
  EXPECT_EQ(Printed(job), expected + "\f");
}

TEST(EnvelopePrinting, ReturnAddressGoesOutAsTyped) {
  EnvelopeJob job = DefaultJob();
  job.return_address = {"5", {"A", "B", "C", ""}};
  std::string expected_block = "\x1b&l0L\x1b&a0V\x1b(5X\x1b&l6D\x1b(s3BA\r\nB\r\nC\r\n\r\n";
  EXPECT_EQ(Printed(job).substr(0, expected_block.size()), expected_block);
}

TEST(EnvelopePrinting, SixEmptyLinesStillSendTheirPositions) {
  EnvelopeJob job = DefaultJob();
  std::string expected = kEmptyReturnBlock + "\x1b&l3D\x1b*p650Y\x1b*p1200X" + kCrLf;
  for (int i = 0; i < 5; ++i) expected += kCarried1200 + kCrLf;
  EXPECT_EQ(Printed(job), expected + "\f");
}

TEST(EnvelopePrinting, DotsRightCarriesOnAndIsKeptForLaterRuns) {
  EnvelopeJob job = DefaultJob();
  job.layouts[1].dots_right = "1300";
  job.layouts[2].dots_right = "900";
  job.recipient_lines = {"A", "B", "C", "D", "E", "F"};
  std::string expected = kEmptyReturnBlock + "\x1b&l3D\x1b*p650Y\x1b*p1200XA\r\n" +
                         "\x1b*p1300XB\r\n" + "\x1b*p900XC\r\n" + "\x1b*p900XD\r\n" +
                         "\x1b*p900XE\r\n" + "\x1b*p900XF\r\n" + "\f";
  EXPECT_EQ(Printed(job), expected);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(job.layouts[i].dots_right, "900") << i;
  EXPECT_EQ(job.layouts[1].dots_right, "1300");
  EXPECT_EQ(job.layouts[0].dots_right, "1200");
}

TEST(EnvelopePrinting, FontAndSpacingOnlyWhereGiven) {
  EnvelopeJob job = DefaultJob();
  job.layouts[0].font = "12";
  job.layouts[1].font = "7";
  job.layouts[3].lines_per_inch = "abc";  // never validated: sent inside its command
  std::string expected = kEmptyReturnBlock + "\x1b(12X\x1b&l3D\x1b*p650Y\x1b*p1200X\r\n" +
                         "\x1b(7X\x1b*p1200X\r\n" + kCarried1200 + kCrLf +
                         "\x1b&labcD\x1b*p1200X\r\n" + kCarried1200 + kCrLf + kCarried1200 + kCrLf +
                         "\f";
  EXPECT_EQ(Printed(job), expected);
}

// The channel's 80-column rule: 20 bytes of commands precede recipient line 1 with the defaults,
// 24 precede return line 1 with a one-character font ID, none precede return lines 2 to 4.
TEST(EnvelopePrinting, LinesAtTheEightyColumnLimit) {
  const std::string line1_commands = "\x1b&l3D\x1b*p650Y\x1b*p1200X";
  ASSERT_EQ(line1_commands.size(), 20u);
  const std::string return_commands = "\x1b&l0L\x1b&a0V\x1b(5X\x1b&l6D\x1b(s3B";
  ASSERT_EQ(return_commands.size(), 24u);
  struct Case {
    int return_line1;
    int return_line2;
    int recipient_line1;
    std::string return_line1_bytes;
    std::string return_line2_bytes;
    std::string recipient_line1_bytes;
  } cases[] = {
      {55, 79, 59, return_commands + std::string(55, 'R') + kCrLf, std::string(79, 'S') + kCrLf,
       line1_commands + std::string(59, 'T') + kCrLf},
      {56, 80, 60, return_commands + std::string(56, 'R') + kCrLf + kCrLf,
       std::string(80, 'S') + kCrLf + kCrLf, line1_commands + std::string(60, 'T') + kCrLf + kCrLf},
      {57, 81, 61, return_commands + kCrLf + std::string(57, 'R') + kCrLf,
       kCrLf + std::string(80, 'S') + kCrLf + "S" + kCrLf,
       line1_commands + kCrLf + std::string(61, 'T') + kCrLf},
  };
  for (const Case& c : cases) {
    EnvelopeJob job = DefaultJob();
    job.return_address = {
        "5", {std::string(c.return_line1, 'R'), std::string(c.return_line2, 'S'), "", ""}};
    job.recipient_lines[0] = std::string(c.recipient_line1, 'T');
    std::string expected =
        c.return_line1_bytes + c.return_line2_bytes + kCrLf + kCrLf + c.recipient_line1_bytes;
    for (int i = 0; i < 5; ++i) expected += kCarried1200 + kCrLf;
    EXPECT_EQ(Printed(job), expected + "\f") << c.return_line1;
  }
}

// A command goes out as the escape character and one text with its value joined in: when that
// text no longer fits, CR LF falls between the two, as it does on the printer line.
TEST(EnvelopePrinting, CommandTextMovesAwayFromItsEscape) {
  EnvelopeJob job = DefaultJob();
  job.return_address = {std::string(70, 'F'), {"A", "", "", ""}};
  std::string printed = Printed(job);
  std::string expected_start = "\x1b&l0L\x1b&a0V\x1b" + kCrLf + "(" + std::string(70, 'F') +
                               "X\x1b&l6D\x1b" + kCrLf + "(s3BA" + kCrLf + kCrLf + kCrLf + kCrLf;
  EXPECT_EQ(printed.substr(0, expected_start.size()), expected_start);
}

}  // namespace
}  // namespace talven::envelope
