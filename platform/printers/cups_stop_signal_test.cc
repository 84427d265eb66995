// A stop signal to a built program that prints to a CUPS queue, its answers from a pipe: the
// program ends by the signal as it does on a terminal, the job collected so far still sent, and
// a scheduler that does not answer does not hold the end up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/printers/cups_port.h"
#include "testing/loopback_listener.h"
#include "testing/private_cupsd.h"
#include "testing/process_state.h"
#include "testing/program_harness.h"
#include "testing/program_launcher.h"

namespace talven::printers {
namespace {

using testing::ScopedTempDir;

// A program run in `dir` with its answers from a pipe and only `environment` (and PATH) in its
// environment.
testing::Launch PipedProgram(const ScopedTempDir& dir, const std::string& program,
                             testing::Environment environment) {
  environment.push_back("PATH=/usr/bin:/bin");
  return {.program = program,
          .directory = dir.path(),
          .environment = std::move(environment),
          .inherit_environment = false};
}

TEST(CupsStopSignal, StillSendsTheJobAndEndsTheProgramByTheSignal) {
  if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
  if (!testing::HaveCupsScheduler()) GTEST_SKIP() << "cupsd and its client tools are missing";
  testing::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.started()) << cupsd.error();
  testing::RecordingPrinter printer;
  std::string why;
  ASSERT_TRUE(cupsd.AddRawQueue("DeskJet", printer.device_uri(), &why)) << why;
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int signal_number : signals) {
    SCOPED_TRACE(signal_number);
    ScopedTempDir dir;
    dir.WriteFile("FNUM", "\"5\"\r\n\"0\"\r\n");
    dir.WriteFile("KWF",
                  "\r\n Directory of  B:\\\r\n\r\nREADME   TXT      1024  1-02-90  12:00p\r\n");
    testing::Environment environment = cupsd.ClientEnvironment();
    environment.push_back("TALVEN_PRINTER=cups:DeskJet");
    environment.push_back("TALVEN_DRIVE_B=" + dir.path().string());
    testing::StartedProgram program(PipedProgram(dir, "VELDRA5", environment));
    // One label printed; the program then waits for the answer to its repeat question.
    program.Type("\n1\n3\n\nDISK ONE\n2\n");
    ASSERT_TRUE(program.WaitForOutput("WHAT ENTRY ?", "WHICH OPTION DO YOU WISH ?"))
        << program.out();
    ASSERT_TRUE(testing::WaitUntilWaitingForInput(program.pid()));
    program.Signal(signal_number);
    int status = program.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
  }
  std::vector<std::string> jobs = printer.WaitForJobs(std::size(signals));
  ASSERT_EQ(jobs.size(), std::size(signals));
  for (const std::string& job : jobs) EXPECT_NE(job.find("DISK ONE"), std::string::npos) << job;
}

TEST(CupsStopSignal, WhileTheSchedulerDoesNotAnswerEndsTheProgramAtOnce) {
  if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
  // A scheduler that takes the connection and never answers.
  testing::LoopbackListener listener;
  ScopedTempDir dir;
  testing::StartedProgram program(PipedProgram(
      dir, "VELDRA3", {"TALVEN_PRINTER=cups:DeskJet", "CUPS_SERVER=" + listener.address()}));
  program.Type("5\n");
  program.CloseInput();
  ASSERT_TRUE(program.WaitForOutput("LICENSE")) << program.out();
  // The job is handed over: the program has connected and waits for the scheduler's answer.
  const int connection = listener.AcceptWithin(60000);
  ASSERT_GE(connection, 0) << "the program never connected";
  ASSERT_TRUE(testing::WaitUntil([&] {
    std::optional<testing::BlockedWait> wait = testing::BlockedIn(program.pid());
    return wait && wait->HasKind("socket:");
  })) << "the program never waited for the scheduler";
  program.Signal(SIGTERM);
  int status = program.Wait(std::chrono::seconds(5));
  close(connection);
  ASSERT_NE(status, -1) << "still waiting for the scheduler";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
}  // namespace talven::printers
