#include "platform/printers/cups_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/fake_ipp_server.h"

namespace talven::printers {
namespace {

constexpr int kPrintJob = 0x0002;
constexpr int kCancelJob = 0x0008;

TEST(CupsPort, QueueNames) {
  struct Case {
    const char* queue;
    bool ok;
  };
  const Case cases[] = {
      {"", true},           {"DeskJet", true},    {"DeskJet/draft", true}, {"Desk_Jet-2", true},
      {"DeskJet/", false},  {"/draft", false},    {"a/b/c", false},        {"Desk Jet", false},
      {"Desk\tJet", false}, {"Desk#Jet", false},  {"Desk'Jet", false},     {"Desk\"Jet", false},
      {"Desk,Jet", false},  {"Desk\\Jet", false}, {"Desk?Jet", false},     {"Desk\x7fJet", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(CheckCupsQueueName(c.queue, &error), c.ok) << c.queue;
    EXPECT_EQ(error.empty(), c.ok) << c.queue;
  }
}

// The raw queue through libcups against a fake spooler, for the answers a real scheduler does
// not give at will.
class CupsRawQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
  }

  // A port to `queue` of `spooler` whose notes are kept in `notes_`.
  JobPort Port(const testing::FakeIppServer& spooler, const std::string& queue,
               const std::string& title) {
    return JobPort(MakeCupsRawDestination(queue, title, spooler.address()),
                   [this](const std::string& line) { notes_.push_back(line); });
  }

  static std::vector<testing::FakeIppServer::Request> Jobs(const testing::FakeIppServer& spooler) {
    std::vector<testing::FakeIppServer::Request> jobs;
    for (const auto& request : spooler.requests()) {
      EXPECT_NE(request.operation, kCancelJob);
      if (request.operation == kPrintJob) jobs.push_back(request);
    }
    return jobs;
  }

  std::vector<std::string> notes_;
};

TEST_F(CupsRawQueueTest, TheWholeOutputIsOneRawJobAtTheEnd) {
  testing::FakeIppServer spooler("DeskJet");
  JobPort port = Port(spooler, "DeskJet", "VELDRA3");
  EXPECT_EQ(port.Write("\x1b(s10H").accepted, 6u);
  EXPECT_EQ(port.Write(std::string("\r\n\0\xdc\x0c", 5)).status, PrinterStatus::kOk);
  EXPECT_TRUE(spooler.requests().empty());  // nothing goes to the queue before the end
  std::string message;
  EXPECT_TRUE(port.Finish(&message)) << message;
  EXPECT_EQ(message, "");
  EXPECT_EQ(notes_, std::vector<std::string>{"request id is DeskJet-42 (1 file(s))"});
  EXPECT_TRUE(port.Finish(&message));  // and only once
  const auto jobs = Jobs(spooler);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].attributes.at("job-name"), "VELDRA3");
  EXPECT_EQ(jobs[0].attributes.at("document-format"), "application/vnd.cups-raw");
  EXPECT_EQ(jobs[0].document, std::string("\x1b(s10H\r\n\0\xdc\x0c", 11));
}

TEST_F(CupsRawQueueTest, NothingPrintedNoJob) {
  testing::FakeIppServer spooler("DeskJet");
  CupsPort port("DeskJet", "FONTPICK", MakeCupsQueue(spooler.address()));
  std::string message;
  EXPECT_TRUE(port.Finish(&message));
  EXPECT_EQ(message, "");
  EXPECT_TRUE(spooler.requests().empty());
}

TEST_F(CupsRawQueueTest, EverySuccessfulStatusIsSuccess) {
  // successful-ok, -ignored-or-substituted-attributes, -conflicting-attributes
  for (int status : {0x0000, 0x0001, 0x0002}) {
    testing::FakeIppServer spooler("DeskJet", status);
    JobPort port = Port(spooler, "DeskJet", "VELDRA3");
    port.Write("x");
    std::string message;
    EXPECT_TRUE(port.Finish(&message)) << status << ": " << message;
    EXPECT_EQ(Jobs(spooler).size(), 1u) << status;
  }
  EXPECT_EQ(notes_, std::vector<std::string>(3, "request id is DeskJet-42 (1 file(s))"));
}

TEST_F(CupsRawQueueTest, ASlowSpoolerThatTakesBytesIsNoTimeOut) {
  // About 50 KB a second, under a time limit of one second: 300 KB take six, and any byte
  // taken starts the limit again.
  testing::FakeIppServer spooler("DeskJet", 0, /*read_pause_ms=*/80);
  JobPort port(MakeCupsRawDestination("DeskJet", "TARRIN", spooler.address(), 1000),
               [this](const std::string& line) { notes_.push_back(line); });
  const std::string job(300 * 1024, '\xdc');
  port.Write(job);
  std::string message;
  EXPECT_TRUE(port.Finish(&message)) << message;
  const auto jobs = Jobs(spooler);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].document == job) << jobs[0].document.size();
}

TEST_F(CupsRawQueueTest, ARefusedJobIsReportedInTheSpoolersWords) {
  struct Case {
    const char* queue;
    int job_status;
    const char* message;
  };
  const Case cases[] = {
      // The spooler's own message for a queue it does not know.
      {"LaserJet", 0,
       "cups:LaserJet: the print job was not accepted: The printer or class does not exist."},
      {"LaserJet/draft", 0,
       "cups:LaserJet/draft: the print job was not accepted: The printer or class does not "
       "exist."},
      // No message of its own: the name of its status.
      {"DeskJet", 0x0400, "cups:DeskJet: the print job was not accepted: client-error-bad-request"},
  };
  for (const Case& c : cases) {
    testing::FakeIppServer spooler("DeskJet", c.job_status);
    CupsPort port(c.queue, "KOVIN2", MakeCupsQueue(spooler.address()));
    port.Write("x");
    std::string message;
    EXPECT_FALSE(port.Finish(&message)) << c.queue;
    EXPECT_EQ(message, c.message);
  }
}

}  // namespace
}  // namespace talven::printers
