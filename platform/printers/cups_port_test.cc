#include "platform/printers/cups_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/fake_ipp_server.h"

namespace talven::printers {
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
  QueueReply Submit(const std::string& queue, const std::string& title,
                    std::string_view data) override {
    jobs_->push_back({queue, title, std::string(data)});
    if (!refusal_.empty()) return {false, "", refusal_};
    return {true, "DeskJet-" + std::to_string(jobs_->size()), ""};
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
  EXPECT_EQ(message, "request id is DeskJet-1 (1 file(s))");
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

// libcups itself against a fake spooler, for the answers a real scheduler does not give at will.
TEST(CupsQueue, EverySuccessfulStatusIsSuccess) {
  if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
  // successful-ok, -ignored-or-substituted-attributes, -conflicting-attributes
  for (int status : {0x0000, 0x0001, 0x0002}) {
    testing::FakeIppServer spooler("DeskJet", status);
    const std::string data("\x1b(s10H\r\n\0\xdc\x0c", 10);
    QueueReply reply = MakeCupsQueue(spooler.address())->Submit("DeskJet", "VELDRA3", data);
    EXPECT_TRUE(reply.accepted) << status << ": " << reply.message;
    EXPECT_EQ(reply.request_id, "DeskJet-42") << status;
    std::vector<int> operations;
    std::string document;
    for (const auto& request : spooler.requests()) {
      operations.push_back(request.operation);
      if (request.operation == 0x0006) {
        EXPECT_EQ(request.attributes.at("document-format"), "application/vnd.cups-raw");
        document = request.document;
      }
    }
    EXPECT_EQ(document, data) << status;
    // Never a Cancel-Job (0x0008) for a job that was accepted.
    EXPECT_EQ(std::count(operations.begin(), operations.end(), 0x0008), 0) << status;
  }
}

}  // namespace
}  // namespace talven::printers
