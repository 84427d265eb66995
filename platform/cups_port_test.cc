#include "platform/cups_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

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

TEST(CupsQueue, ASpoolerThatCannotBeReached) {
  if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
  // libcups itself, pointed at a port where no spooler listens.
  setenv("CUPS_SERVER", "127.0.0.1:1", 1);
  std::string message;
  EXPECT_FALSE(MakeCupsQueue()->Submit("DeskJet", "VELDRA3", "bytes", &message));
  EXPECT_FALSE(message.empty());
  unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace talven
