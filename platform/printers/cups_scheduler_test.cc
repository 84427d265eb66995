// The cups: printer against a real CUPS scheduler of the test's own, with raw queues whose
// device is a recording network printer.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/printers/cups_port.h"
#include "testing/loopback_listener.h"
#include "testing/private_cupsd.h"
#include "testing/program_harness.h"
#include "testing/program_launcher.h"

namespace talven::printers {
namespace {

using testing::Environment;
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
    return RunWithPrinter(input.program, target, input.keys, dir_,
                          cupsd_->ClientEnvironment(server));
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
    EXPECT_EQ(run.err, std::string(inputs[i].program) + ": request id is DeskJet-" +
                           std::to_string(i + 1) + " (1 file(s))\n")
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
  // The follow-up of the job sees the paused queue and says where the job waits.
  EXPECT_EQ(run.err,
            "VELDRA3: request id is DeskJet-1 (1 file(s))\n"
            "VELDRA3: cups:DeskJet: the printer is paused; the job DeskJet-1 stays in its queue "
            "and prints once it is let go (lpstat -o shows it)\n");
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
  EXPECT_EQ(
      run.err,
      "VELDRA3: cups:DeskJet: the print job was not accepted: the queue DeskJet does not accept "
      "jobs: Out of toner\n");
  // The queue that gets drawn pages is looked up the same way, at the first statement.
  ExecutableRun drawn = Print("cups-pdf:DeskJet");
  EXPECT_EQ(drawn.status, 1);
  EXPECT_NE(drawn.out.find("Error 57"), std::string::npos) << drawn.out;
  EXPECT_EQ(drawn.err,
            "VELDRA3: cups-pdf:DeskJet: the queue DeskJet does not accept jobs: Out of toner; "
            "nothing was "
            "printed\n");
}

TEST_F(CupsSchedulerTest, AQueueThatCannotWorkIsRefusedBeforeTheDialogue) {
  const std::string misspelt = "ipp://" + cupsd_->tcp_address() + "/printers/LaserJet";
  const struct {
    std::string target;
    std::string message;
  } cases[] = {
      // The scheduler as an IPP printer, on the path of a queue it does not have.
      {misspelt, "VELDRA3: TALVEN_PRINTER=" + misspelt +
                     ": the printer has no print service at /printers/LaserJet (no such queue "
                     "there)\n"},
      {"cups:LaserJet", "VELDRA3: TALVEN_PRINTER=cups:LaserJet: there is no such queue\n"},
      {"cups-pdf:LaserJet", "VELDRA3: TALVEN_PRINTER=cups-pdf:LaserJet: there is no such queue\n"},
      // A raw queue would print the PDF's source.
      {"cups-pdf:DeskJet",
       "VELDRA3: TALVEN_PRINTER=cups-pdf:DeskJet: the queue DeskJet is raw: it would print the "
       "PDF's "
       "source as text; use cups:DeskJet when it leads to a DeskJet, or a queue with a driver "
       "for the printer\n"},
  };
  for (const auto& c : cases) {
    ExecutableRun run = Print(c.target);
    EXPECT_EQ(run.status, 2) << c.target;
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out.find("VELDRA3"), std::string::npos) << c.target;  // no dialogue
  }
  EXPECT_TRUE(printer_.WaitForJobs(1, 300).empty());
}

// An administrator's policy that wants a user name and password for jobs (Validate-Job goes
// with Print-Job, as in CUPS's own policies) while anyone may ask about the queue: reached over
// the network, the queue is refused before the dialogue, as a queue or as an IPP printer.
// Through the scheduler's own socket the scheduler knows the user from the socket, and the
// check lets the queue through.
TEST(CupsSchedulerPolicy, AQueueWhoseJobsWantAPasswordIsRefusedBeforeTheDialogue) {
  if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
  if (!testing::HaveCupsScheduler()) GTEST_SKIP() << "no CUPS scheduler installed";
  PrivateCupsd cupsd(
      "<Policy default>\n"
      "  <Limit Create-Job Print-Job Print-URI Validate-Job>\n"
      "    AuthType Basic\n    Require valid-user\n    Order deny,allow\n"
      "  </Limit>\n"
      "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
      "</Policy>\n");
  ASSERT_TRUE(cupsd.started()) << cupsd.error();
  RecordingPrinter printer;
  std::string why;
  ASSERT_TRUE(cupsd.AddRawQueue("DeskJet", printer.device_uri(), &why)) << why;
  const std::string tcp = cupsd.tcp_address();
  const std::string uri = "ipp://" + tcp + "/printers/DeskJet";
  const struct {
    std::string target;
    std::string server;
    std::string message;
  } cases[] = {
      {"cups:DeskJet", tcp,
       "the CUPS scheduler at " + tcp +
           " asks for a user name and password, which these programs cannot give"},
      {uri, "", "the printer asks for a user name and password, which these programs cannot give"},
  };
  ScopedTempDir dir;
  for (const auto& c : cases) {
    ExecutableRun run =
        RunWithPrinter(kVeldra3, c.target, "12\r", dir, cupsd.ClientEnvironment(c.server));
    EXPECT_EQ(run.status, 2) << c.target << ": " << run.err;
    EXPECT_EQ(run.err, "VELDRA3: TALVEN_PRINTER=" + c.target + ": " + c.message + "\n");
    EXPECT_EQ(run.out, "") << c.target;  // no dialogue
  }
  // The check at start lets it through, and the job is sent as lp sends it: printed.
  ExecutableRun local =
      RunWithPrinter(kVeldra3, "cups:DeskJet", "12\r", dir, cupsd.ClientEnvironment());
  EXPECT_EQ(local.status, 0) << local.err;
  EXPECT_NE(local.out.find("VELDRA3"), std::string::npos) << local.err;
  EXPECT_EQ(printer.WaitForJobs(1).size(), 1u) << local.err;
}

TEST_F(CupsSchedulerTest, TheDefaultQueueOverTcp) {
  ExecutableRun none = Print("cups:", {kVeldra3, "12\r", {}}, cupsd_->tcp_address());
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "VELDRA3: TALVEN_PRINTER=cups:: there is no default queue\n");
  Admin("lpadmin -d DeskJet");
  ExecutableRun run = Print("cups:", {kVeldra3, "12\r", {}}, cupsd_->tcp_address());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "VELDRA3: request id is DeskJet-1 (1 file(s))\n");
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
  EXPECT_EQ(plain.err, "VELDRA3: request id is DeskJet-3 (1 file(s))\n");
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
  auto launch = [&](const ScopedTempDir& dir, const char* program) {
    testing::Launch launch{.program = program, .directory = dir.path()};
    launch.environment = cupsd_->ClientEnvironment();
    launch.environment.push_back("TALVEN_PRINTER=cups:DeskJet");
    return launch;
  };
  testing::StartedProgram first(launch(a, "KOVIN2"));
  testing::StartedProgram second(launch(b, "TARRIN"));
  first.Type(kovin2.keys);
  second.Type(tarrin.keys);
  first.CloseInput();
  second.CloseInput();
  EXPECT_EQ(testing::StartedProgram::ExitStatus(first.Wait()), 0) << first.err();
  EXPECT_EQ(testing::StartedProgram::ExitStatus(second.Wait()), 0) << second.err();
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
  EXPECT_EQ(run.err,
            "VELDRA3: cups:DeskJet: the print job was not accepted: the CUPS scheduler "
            "at " +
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
  // The notes come before the job is sent; the sample driver's queue here has no printer that
  // prints it, so the run is stopped (Ctrl-C) once it waits for the job to be printed.
  Environment environment = cupsd_->ClientEnvironment();
  environment.insert(environment.end(), {"PAPERSIZE=letter", "TALVEN_PRINTER=cups-pdf:Margins",
                                         "TALVEN_DRIVE_B=" + dir_.path().string()});
  testing::StartedProgram program(
      {.program = "KOVIN2", .directory = dir_.path(), .environment = environment});
  ASSERT_TRUE(program.started()) << program.error();
  program.Type("9\n2\n5\nA\nB\nC\n\n\n\n\n\n\nD\nE\n\n\n\n\nY\n\n");
  ASSERT_TRUE(program.WaitForError("waiting for the printer to print the job")) << program.err();
  program.Signal(SIGINT);
  program.Wait();
  ExecutableRun run;
  run.err = program.err();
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
    ExecutableRun run =
        RunWithPrinter(kVeldra3, "cups:DeskJet", "12\r", dir,
                       {"CUPS_SERVER=" + server, "CUPS_SERVERROOT=" + dir.path().string()});
    EXPECT_EQ(run.status, 1) << server;
    const std::string expected =
        "VELDRA3: cups:DeskJet: the print job was not accepted: the CUPS "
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
                     {"CUPS_SERVER=" + tcp, "CUPS_SERVERROOT=" + dir.path().string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error 24"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "VELDRA3: cups-pdf:DeskJet: the CUPS scheduler at " + tcp +
                         " cannot be reached; nothing was printed\n");
}

}  // namespace
}  // namespace talven::printers
