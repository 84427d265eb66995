// The cups: printer against a real CUPS scheduler of the test's own, with raw queues whose
// device is a recording network printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/printers/cups_port.h"
#include "testing/loopback_listener.h"
#include "testing/private_cupsd.h"
#include "testing/program_harness.h"

namespace talven::printers {
namespace {

using testing::ExecutableRun;
using testing::PrivateCupsd;
using testing::RecordingPrinter;
using testing::RunWithPrinter;
using testing::ScopedTempDir;

// A run of one program: what it is given.
struct ProgramInput {
  const char* program;
  std::string keys;
  std::vector<std::pair<std::string, std::string>> files;
};

// A program of each folder, on a path that prints.
std::vector<ProgramInput> ProgramOfEachKind() {
  std::string merlox;
  for (int i = 1; i <= 150; ++i) merlox += "&l" + std::to_string(i) + "D\r\n";
  const std::string kwf =
      "\r\n Volume in drive B has no label\r\n Directory of  B:\\\r\n\r\n"
      "A        TXT      1024  1-02-90  12:00p\r\n"
      "        1 File(s)    123904 bytes free\r\n";
  return {
      {"VELDRA5", "5\r0\r1\r2\r10\rY\r1\r4\rABC\r1\r\rq\r", {{"KWF", kwf}}},
      {"KOVIN2", "9\n2\n5\nA\nB\nC\n\n\n\n\n\n\nD\nE\n\n\n\n\nY\n\n", {}},
      {"TARRIN", "35\r12\r34\r10\r7\r0\r", {{"MERLOX", merlox}}},
      {"MIRELA", "12\n5\n", {}},
      {"SETUP", "fonts\r", {{"FONTS.SUP", "&l6D\r\n(s10H\r\n*p300X\r\n"}}},
      {"VELDRA3", "12\r", {}},
  };
}

// The bytes `input` prints to a file.
std::string PrintedToAFile(const ProgramInput& input) {
  ScopedTempDir dir;
  for (const auto& [name, bytes] : input.files) dir.WriteFile(name, bytes);
  EXPECT_EQ(RunWithPrinter(input.program, "out.prn", input.keys, dir).status, 0) << input.program;
  return dir.ReadFile("out.prn");
}

constexpr const char* kVeldra3 = "VELDRA3";

class CupsSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
    if (!testing::HaveCupsScheduler()) GTEST_SKIP() << "no CUPS scheduler installed";
    cupsd_ = std::make_unique<PrivateCupsd>();
    ASSERT_TRUE(cupsd_->started()) << cupsd_->error();
    std::string why;
    ASSERT_TRUE(cupsd_->AddRawQueue("DeskJet", printer_.device_uri(), &why)) << why;
  }

  // Runs VELDRA3 (or `input`) against the scheduler with the printer `target`.
  ExecutableRun Print(const std::string& target, const ProgramInput& input = {kVeldra3, "12\r", {}},
                      const std::string& server = "") {
    for (const auto& [name, bytes] : input.files) dir_.WriteFile(name, bytes);
    return RunWithPrinter(input.program, target, input.keys, dir_, cupsd_->ShellSettings(server));
  }

  void Admin(const std::string& command) {
    std::string output;
    ASSERT_EQ(cupsd_->Run(command, &output), 0) << command << ": " << output;
  }

  RecordingPrinter printer_;
  std::unique_ptr<PrivateCupsd> cupsd_;
  ScopedTempDir dir_;
};

TEST_F(CupsSchedulerTest, EachKindOfProgramPrintsTheBytesItPrintsToAFileAsOneJob) {
  std::vector<ProgramInput> inputs = ProgramOfEachKind();
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string expected = PrintedToAFile(inputs[i]);
    ExecutableRun run = Print("cups:DeskJet", inputs[i]);
    EXPECT_EQ(run.status, 0) << inputs[i].program;
    EXPECT_EQ(run.err, "request id is DeskJet-" + std::to_string(i + 1) + " (1 file(s))\n")
        << inputs[i].program;
    auto jobs = printer_.WaitForJobs(i + 1);
    ASSERT_EQ(jobs.size(), i + 1) << inputs[i].program;
    EXPECT_TRUE(jobs[i] == expected) << inputs[i].program;
  }
  // One job per run, also for a run that printed two envelopes.
  EXPECT_EQ(printer_.WaitForJobs(inputs.size() + 1, 300).size(), inputs.size());
}

TEST_F(CupsSchedulerTest, ADisabledQueueHoldsTheJobUntilItIsEnabled) {
  Admin("cupsdisable DeskJet");
  ExecutableRun run = Print("cups:DeskJet");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "request id is DeskJet-1 (1 file(s))\n");
  EXPECT_TRUE(printer_.WaitForJobs(1, 500).empty());
  Admin("cupsenable DeskJet");
  auto jobs = printer_.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], PrintedToAFile({kVeldra3, "12\r", {}}));
}

TEST_F(CupsSchedulerTest, ARejectingQueueIsReportedWithItsReason) {
  Admin("cupsreject -r 'Out of toner' DeskJet");
  ExecutableRun run = Print("cups:DeskJet");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("VELDRA3"), std::string::npos);  // the dialogue ran to its end
  EXPECT_EQ(run.err,
            "cups:DeskJet: the print job was not accepted: the queue DeskJet does not accept "
            "jobs: Out of toner\n");
  // The queue that gets drawn pages is looked up the same way, at the first statement.
  ExecutableRun drawn = Print("cups-pdf:DeskJet");
  EXPECT_EQ(drawn.status, 1);
  EXPECT_NE(drawn.out.find("Error 57"), std::string::npos) << drawn.out;
  EXPECT_EQ(drawn.err,
            "cups-pdf:DeskJet: the queue DeskJet does not accept jobs: Out of toner; nothing was "
            "printed\n");
}

TEST_F(CupsSchedulerTest, AnUnknownQueue) {
  ExecutableRun run = Print("cups:LaserJet");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "cups:LaserJet: the print job was not accepted: The printer or class does not "
            "exist.\n");
  ExecutableRun drawn = Print("cups-pdf:LaserJet");
  EXPECT_EQ(drawn.status, 1);
  EXPECT_EQ(drawn.err, "cups-pdf:LaserJet: there is no such queue; nothing was printed\n");
}

TEST_F(CupsSchedulerTest, TheDefaultQueueOverTcp) {
  ExecutableRun none = Print("cups:", {kVeldra3, "12\r", {}}, cupsd_->tcp_address());
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "cups: (the default queue): the print job was not accepted: No default destination.\n");
  Admin("lpadmin -d DeskJet");
  ExecutableRun run = Print("cups:", {kVeldra3, "12\r", {}}, cupsd_->tcp_address());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "request id is DeskJet-1 (1 file(s))\n");
  auto jobs = printer_.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], PrintedToAFile({kVeldra3, "12\r", {}}));
}

TEST_F(CupsSchedulerTest, TheUsersOptionsForTheQueueAndItsInstances) {
  const std::string once = PrintedToAFile({kVeldra3, "12\r", {}});
  Admin("lpoptions -p DeskJet -o copies=2");
  Admin("lpoptions -p DeskJet/draft -o copies=3");
  ASSERT_EQ(Print("cups:DeskJet").status, 0);
  ASSERT_EQ(Print("cups:DeskJet/draft").status, 0);
  // An instance that lpoptions does not know has no options, as for lp.
  ExecutableRun plain = Print("cups:DeskJet/plain");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "request id is DeskJet-3 (1 file(s))\n");
  auto jobs = printer_.WaitForJobs(3);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_TRUE(jobs[0] == once + once) << jobs[0].size();
  EXPECT_TRUE(jobs[1] == once + once + once) << jobs[1].size();
  EXPECT_TRUE(jobs[2] == once) << jobs[2].size();
}

TEST_F(CupsSchedulerTest, TwoProgramsPrintingAtOnceMakeTwoWholeJobs) {
  std::vector<ProgramInput> inputs = ProgramOfEachKind();
  const ProgramInput& kovin2 = inputs[1];
  const ProgramInput& tarrin = inputs[2];
  std::vector<std::string> expected = {PrintedToAFile(kovin2), PrintedToAFile(tarrin)};
  ScopedTempDir a, b;
  for (const auto& [name, bytes] : tarrin.files) b.WriteFile(name, bytes);
  a.WriteFile(".stdin", kovin2.keys);
  b.WriteFile(".stdin", tarrin.keys);
  auto command = [&](const ScopedTempDir& dir, const char* program) {
    return "(cd '" + dir.path().string() + "' && " + cupsd_->ShellSettings() +
           "TALVEN_PRINTER=cups:DeskJet '" TALVEN_BIN_DIR "/" + program +
           "' < .stdin > .stdout 2> .stderr)";
  };
  std::string both = command(a, "KOVIN2") + " & " + command(b, "TARRIN") + "; wait";
  ASSERT_EQ(std::system(both.c_str()), 0);
  auto jobs = printer_.WaitForJobs(2);
  ASSERT_EQ(jobs.size(), 2u);
  std::sort(jobs.begin(), jobs.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(jobs == expected);
}

TEST_F(CupsSchedulerTest, AStoppedSchedulerIsGivenUpAfterTenSeconds) {
  cupsd_->Pause();
  auto start = std::chrono::steady_clock::now();
  ExecutableRun run = Print("cups:DeskJet");
  auto waited = std::chrono::steady_clock::now() - start;
  cupsd_->Resume();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "cups:DeskJet: the print job was not accepted: the CUPS scheduler at " +
                         cupsd_->socket_path() + " did not answer within 10 s\n");
  EXPECT_GE(waited, std::chrono::milliseconds(9900));
  EXPECT_LT(waited, std::chrono::seconds(30));  // generous: a loaded machine
}

// A queue whose driver keeps margins (CUPS's sample DeskJet driver: half an inch at the top and
// bottom, a quarter at the sides) says what of the drawn pages they cut, after what the
// DeskJet's own area loses.
TEST_F(CupsSchedulerTest, AQueuesImageableAreaIsSaidForTheDrawnPages) {
  Admin("lpadmin -p Margins -E -v '" + printer_.device_uri() +
        "' -m drv:///sample.drv/deskjet.ppd -o PageSize=Letter");
  const ProgramInput kovin{"KOVIN2", "9\n2\n5\nA\nB\nC\n\n\n\n\n\n\nD\nE\n\n\n\n\nY\n\n", {}};
  ExecutableRun run = Print("cups-pdf:Margins", kovin);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = "cups-pdf:Margins: page 1";
  const size_t deskjet = run.err.find(page + ": 1 characters above the printable area");
  const size_t margins =
      run.err.find(page +
                   ", the printer's margins (top 12.7 mm, bottom 12.7 mm, left 6.35 mm, "
                   "right 6.35 mm): 3 characters above");
  EXPECT_NE(deskjet, std::string::npos) << run.err;
  ASSERT_NE(margins, std::string::npos) << run.err;
  EXPECT_LT(deskjet, margins) << run.err;
  EXPECT_NE(run.err.find("above the printable area, not printed", margins), std::string::npos)
      << run.err;
}

// Without a scheduler: the message says so, where the scheduler was looked for.
TEST(CupsWithoutScheduler, TheSchedulerCannotBeReached) {
  if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
  ScopedTempDir dir;
  const std::string socket = (dir.path() / "cups.sock").string();
  const std::string tcp = "127.0.0.1:" + std::to_string(testing::FreeLoopbackPort());
  for (const std::string& server : {socket, tcp}) {
    ExecutableRun run = RunWithPrinter(
        kVeldra3, "cups:DeskJet", "12\r", dir,
        "CUPS_SERVER='" + server + "' CUPS_SERVERROOT='" + dir.path().string() + "' ");
    EXPECT_EQ(run.status, 1) << server;
    const std::string expected =
        "cups:DeskJet: the print job was not accepted: the CUPS "
        "scheduler at " +
        server + " cannot be reached\n";
    EXPECT_EQ(run.err, expected) << run.err;
  }
}

// Both kinds of queue reach the scheduler through one connection, with one message; the queue
// that gets drawn pages fails its first statement with 24.
TEST(CupsWithoutScheduler, AQueueForDrawnPagesCannotBeReachedEither) {
  if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
  ScopedTempDir dir;
  const std::string tcp = "127.0.0.1:" + std::to_string(testing::FreeLoopbackPort());
  ExecutableRun run =
      RunWithPrinter(kVeldra3, "cups-pdf:DeskJet", "12\r", dir,
                     "CUPS_SERVER='" + tcp + "' CUPS_SERVERROOT='" + dir.path().string() + "' ");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error 24"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "cups-pdf:DeskJet: the CUPS scheduler at " + tcp +
                         " cannot be reached; nothing was printed\n");
}

}  // namespace
}  // namespace talven::printers
