#include "common/printer_channel.h"

#include <gtest/gtest.h>

#include <string>

#include "common/printer_commands.h"
#include "testing/fakes.h"

namespace talven {
namespace {

using testing::Hex;
using testing::RecordingPort;

std::string A(int n) { return std::string(n, 'A'); }

TEST(PrinterChannel, AutomaticLineEndsAt80Columns) {
  struct Case {
    int length;
    std::string bytes;
  } cases[] = {
      {79, A(79) + "\r\n"},
      {80, A(80) + "\r\n\r\n"},
      {81, "\r\n" + A(80) + "\r\n" + A(1) + "\r\n"},
      {0, "\r\n"},
  };
  for (const Case& c : cases) {
    RecordingPort port;
    PrinterChannel printer(port);
    printer.Print({A(c.length)});
    EXPECT_EQ(port.bytes(), c.bytes) << c.length;
    EXPECT_EQ(printer.column(), 0);
    EXPECT_EQ(port.writes(), 1);  // one write per statement
  }
}

TEST(PrinterChannel, WrapRuleSplitsAnEscapeSequenceFromItsCommand) {
  RecordingPort port;
  PrinterChannel printer(port);
  printer.Print({A(75)}, End::kNone);
  printer.Print({kEsc, "(s10H"}, End::kNone);
  EXPECT_EQ(port.bytes(), A(75) + "\x1b\r\n(s10H");
  EXPECT_EQ(printer.column(), 5);
}

TEST(PrinterChannel, NumberItems) {
  RecordingPort port;
  PrinterChannel printer(port);
  printer.Print({A(78)}, End::kNone);
  printer.Print({Num{5}}, End::kNone);  // 78 + 3 > 80
  EXPECT_EQ(port.bytes(), A(78) + "\r\n 5 ");
  printer.Print({Num{-3}, Num{12}});
  EXPECT_EQ(port.bytes(), A(78) + "\r\n 5 -3  12 \r\n");
}

TEST(PrinterChannel, TabsFormFeedAndEmptyItems) {
  RecordingPort port;
  PrinterChannel printer(port);
  printer.Print({"x", Tab{27}}, End::kNone);
  EXPECT_EQ(port.bytes(), "x" + std::string(25, ' '));
  EXPECT_EQ(printer.column(), 26);
  printer.Print({A(4), Tab{22}}, End::kNone);  // counter 30: CR LF and 21 blanks
  EXPECT_EQ(port.bytes().substr(26), A(4) + "\r\n" + std::string(21, ' '));
  EXPECT_EQ(printer.column(), 21);
  printer.Print({"\f"}, End::kNone);
  EXPECT_EQ(printer.column(), 22);  // a form feed counts as a column
  printer.Print({kEsc, "(", "", "X"}, End::kNone);
  EXPECT_TRUE(port.bytes().ends_with("\f\x1b(X"));
}

TEST(PrinterChannel, ACrLfInsideATextItemDoesNotResetTheCounter) {
  RecordingPort port;
  PrinterChannel printer(port);
  printer.Print({A(60)}, End::kNone);
  printer.Print({"\r\n" + A(9)}, End::kNone);
  EXPECT_EQ(printer.column(), 71);
  printer.Print({A(10)}, End::kNone);
  EXPECT_EQ(port.bytes(), A(60) + "\r\n" + A(9) + "\r\n" + A(10));
}

TEST(PrinterChannel, AFailureStopsTheStatementAtTheFailingByte) {
  // The statement: 70 bytes, then 12 more over the automatic line end, then CR LF.
  std::string statement = A(70) + A(10) + "\r\n" + A(2) + "\r\n";
  struct Case {
    size_t fail_at;
    PrinterStatus status;
    int error;
    int column;
  } cases[] = {
      {0, PrinterStatus::kOutOfPaper, 27, 0},   {1, PrinterStatus::kIoError, 57, 1},
      {79, PrinterStatus::kTimeout, 24, 79},    {80, PrinterStatus::kOutOfPaper, 27, 80},
      {81, PrinterStatus::kOutOfPaper, 27, 80}, {82, PrinterStatus::kOutOfPaper, 27, 0},
      {84, PrinterStatus::kIoError, 57, 2},
  };
  for (const Case& c : cases) {
    RecordingPort port;
    port.FailAt(c.fail_at, c.status);
    PrinterChannel printer(port);
    try {
      printer.Print({A(70), A(10), A(2)});
      ADD_FAILURE() << c.fail_at;
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), c.error) << c.fail_at;
    }
    EXPECT_EQ(port.bytes(), statement.substr(0, c.fail_at)) << c.fail_at;
    EXPECT_EQ(printer.column(), c.column) << c.fail_at;
  }
}

TEST(PrinterChannel, OutOfPaperAtTheFirstByteSendsNothingOfTheStatement) {
  RecordingPort port;
  PrinterChannel printer(port);
  printer.Print({"AB"}, End::kNone);
  port.FailAt(2, PrinterStatus::kOutOfPaper);
  EXPECT_THROW(printer.Print({kEsc, "&l6D"}), RunError);
  EXPECT_EQ(port.bytes(), "AB");
  EXPECT_EQ(printer.column(), 2);
}

}  // namespace
}  // namespace talven
