#include "platform/cups_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "testing/fake_ipp_server.h"

namespace talven {
namespace {

// A spooler that records the jobs it is given, or refuses them with a message.
class FakeSpooler : public PrintQueue {
 public:
  struct Job {
    std::string queue;
    std::string title;
    std::string data;
  };
  FakeSpooler(std::vector<Job>* jobs, std::string refusal) : jobs_(jobs), refusal_(refusal) {}
  bool Submit(const std::string& queue, const std::string& title, std::string_view data,
              std::string* message) override {
    jobs_->push_back({queue, title, std::string(data)});
    *message = refusal_;
    return refusal_.empty();
  }

 private:
  std::vector<Job>* jobs_;
  std::string refusal_;
};

TEST(CupsPort, TheWholeOutputIsOneRawJobAtTheEnd) {
  std::vector<FakeSpooler::Job> jobs;
  CupsPort port("DeskJet", "VELDRA3", std::make_unique<FakeSpooler>(&jobs, ""));
  EXPECT_EQ(port.Write("\x1b(s10H").accepted, 6u);
  EXPECT_EQ(port.Write(std::string("\r\n\0\x0c", 4)).status, PrinterStatus::kOk);
  EXPECT_TRUE(jobs.empty());  // nothing goes to the queue before the end
  std::string message;
  EXPECT_TRUE(port.Finish(&message));
  EXPECT_TRUE(port.Finish(&message));  // and only once
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].queue, "DeskJet");
  EXPECT_EQ(jobs[0].title, "VELDRA3");
  EXPECT_EQ(jobs[0].data, std::string("\x1b(s10H\r\n\0\x0c", 10));
}

TEST(CupsPort, NothingPrintedNoJob) {
  std::vector<FakeSpooler::Job> jobs;
  CupsPort port("", "FONTPICK", std::make_unique<FakeSpooler>(&jobs, "unused"));
  std::string message;
  EXPECT_TRUE(port.Finish(&message));
  EXPECT_TRUE(jobs.empty());
}

TEST(CupsPort, ARefusedJobIsReportedWithTheQueuesMessage) {
  std::vector<FakeSpooler::Job> jobs;
  CupsPort named("DeskJet", "KOVIN2", std::make_unique<FakeSpooler>(&jobs, "Printer is stopped"));
  named.Write("x");
  std::string message;
  EXPECT_FALSE(named.Finish(&message));
  EXPECT_EQ(message, "cups:DeskJet: the print job was not accepted: Printer is stopped");

  CupsPort default_queue("", "KOVIN2", std::make_unique<FakeSpooler>(&jobs, "No default"));
  default_queue.Write("x");
  EXPECT_FALSE(default_queue.Finish(&message));
  EXPECT_EQ(message, "cups: (the default queue): the print job was not accepted: No default");
}

// libcups itself against a fake spooler.
class CupsQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
  }
};

TEST_F(CupsQueueTest, AJobReachesTheQueueAsOneRawDocument) {
  testing::FakeIppServer spooler("DeskJet");
  const std::string data("\x1b(s10H\r\n\0\xdc\x0c", 10);
  std::string message;
  ASSERT_TRUE(MakeCupsQueue(spooler.address())->Submit("DeskJet", "VELDRA3", data, &message))
      << message;
  std::string create_job_name;
  std::string format;
  std::string document;
  int documents = 0;
  for (const auto& request : spooler.requests()) {
    if (request.operation == 0x0005) create_job_name = request.attributes.at("job-name");
    if (request.operation == 0x0006) {
      ++documents;
      format = request.attributes.at("document-format");
      document = request.document;
    }
  }
  EXPECT_EQ(create_job_name, "VELDRA3");
  EXPECT_EQ(documents, 1);
  EXPECT_EQ(format, "application/vnd.cups-raw");
  EXPECT_EQ(document, data);
}

TEST_F(CupsQueueTest, TheQueuesOwnMessageWhenItRefuses) {
  testing::FakeIppServer spooler("DeskJet", "Printer is stopped");
  auto queue = MakeCupsQueue(spooler.address());
  std::string message;
  EXPECT_FALSE(queue->Submit("DeskJet", "KOVIN2", "x", &message));
  EXPECT_EQ(message, "Printer is stopped");
  EXPECT_FALSE(queue->Submit("LaserJet", "KOVIN2", "x", &message));
  EXPECT_EQ(message, "The printer or class does not exist.");
}

TEST_F(CupsQueueTest, ASpoolerThatCannotBeReached) {
  std::string message;
  EXPECT_FALSE(MakeCupsQueue("127.0.0.1:1")->Submit("DeskJet", "VELDRA3", "bytes", &message));
  EXPECT_FALSE(message.empty());
}

}  // namespace
}  // namespace talven
