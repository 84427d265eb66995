#include "platform/printers/printer_target.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/printers/cups_port.h"
#include "platform/printers/device_port.h"
#include "platform/printers/file_port.h"
#include "platform/printers/socket_port.h"
#include "testing/loopback_listener.h"
#include "testing/program_harness.h"

namespace talven::printers {
namespace {

using testing::ScopedTempDir;

using testing::RunWithPrinter;

TEST(PrinterTarget, EachFormChoosesItsPort) {
  testing::ScopedTempDir dir;
  std::string error;
  auto port = [&](const char* target) {
    return MakePrinterPort(target, "VELDRA3", nullptr, &error);
  };
  EXPECT_NE(dynamic_cast<FilePort*>(port(nullptr).get()), nullptr);
  EXPECT_NE(dynamic_cast<FilePort*>(port("").get()), nullptr);
  EXPECT_NE(dynamic_cast<FilePort*>(port("out.prn").get()), nullptr);
  EXPECT_NE(dynamic_cast<DevicePort*>(port("/dev/null").get()), nullptr);
  EXPECT_NE(dynamic_cast<DevicePort*>(port("/dev/usb/lp7").get()), nullptr);  // switched off
  EXPECT_NE(dynamic_cast<DevicePort*>(port("/dev/lp3").get()), nullptr);
  // Under /dev/ but not a device: a file.
  EXPECT_NE(dynamic_cast<FilePort*>(port("/dev/shm/talven-none.prn").get()), nullptr);
  EXPECT_NE(dynamic_cast<FilePort*>(port("/dev/usb/lpX").get()), nullptr);
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_NE(dynamic_cast<DevicePort*>(port(fifo.c_str()).get()), nullptr);
  EXPECT_NE(dynamic_cast<SocketPort*>(port("socket://printer").get()), nullptr);
  if (HaveCups()) {
    EXPECT_NE(dynamic_cast<CupsPort*>(port("cups:").get()), nullptr);
    EXPECT_NE(dynamic_cast<CupsPort*>(port("cups:DeskJet").get()), nullptr);
    EXPECT_NE(dynamic_cast<CupsPort*>(port("cups:DeskJet/draft").get()), nullptr);
    for (const char* bad : {"cups:DeskJet/", "cups:/draft", "cups:a/b/c", "cups:Desk Jet"}) {
      EXPECT_EQ(port(bad), nullptr) << bad;
      EXPECT_EQ(error.rfind(std::string("TALVEN_PRINTER=") + bad + ": a queue ", 0), 0u) << error;
    }
  } else {
    EXPECT_EQ(port("cups:DeskJet"), nullptr);
    EXPECT_EQ(error, "TALVEN_PRINTER=cups:DeskJet: these programs were built without CUPS");
  }
  EXPECT_EQ(port("socket://printer:99999"), nullptr);
  EXPECT_EQ(error,
            "TALVEN_PRINTER=socket://printer:99999: the port is not a number from 1 to 65535");
}

TEST(PrinterTarget, HelpOfTheProgramsListsTheTargets) {
  testing::ScopedTempDir dir;
  auto help = testing::RunExecutable("VELDRA3 --help", "", dir);
  EXPECT_EQ(help.status, 0);
  for (const char* form : {"TALVEN_PRINTER", "/dev/usb/lp0", "/dev/lp0", "socket://HOST[:PORT]"}) {
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  }
  EXPECT_EQ(help.out.find("cups:QUEUE") != std::string::npos, HaveCups());
  EXPECT_NE(help.out.find(PrinterTargetHelp()), std::string::npos);
}

TEST(PrinterTarget, ATargetThatNamesNoPrinterStopsBeforeTheDialogue) {
  ScopedTempDir dir;
  auto run = RunWithPrinter("VELDRA3", "socket://", "12\r", dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "TALVEN_PRINTER=socket://: no host name, or a host name with a character that does "
            "not belong there\n");
}

TEST(PrinterTarget, AProgramPrintsToANetworkPrinter) {
  ScopedTempDir dir;
  auto to_file = RunWithPrinter("VELDRA3", "out.prn", "12\r", dir);
  ASSERT_EQ(to_file.status, 0);

  testing::LoopbackListener listener;
  std::string received;
  std::thread printer([&] {
    int connection = listener.Accept();
    received = testing::ReadUntilEnd(connection);
    close(connection);
  });
  auto run = RunWithPrinter("VELDRA3", "socket://" + listener.address(), "12\r", dir);
  printer.join();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(received, dir.ReadFile("out.prn"));
}

TEST(PrinterTarget, AFileUnderDevIsAFileAndIsAppended) {
  if (access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no /dev/shm";
  ScopedTempDir dir;
  ASSERT_EQ(RunWithPrinter("VELDRA3", "out.prn", "12\r", dir).status, 0);
  const std::string expected = dir.ReadFile("out.prn");
  const std::string path = "/dev/shm/talven-test-" + std::to_string(getpid()) + ".prn";
  unlink(path.c_str());
  EXPECT_EQ(RunWithPrinter("VELDRA3", path, "12\r", dir).status, 0);  // a new file
  EXPECT_EQ(RunWithPrinter("VELDRA3", path, "12\r", dir).status, 0);  // appended
  std::ifstream in(path, std::ios::binary);
  std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(path.c_str());
  EXPECT_EQ(printed, expected + expected);
}

// Given a standard descriptor that is closed when the program starts, then the printer file
// gets the printer's bytes and nothing of the screen.
TEST(PrinterTarget, ClosedStandardDescriptorsKeepScreenTextOutOfThePrinter) {
  // The envelope printer up to its repeat question, where the input ends.
  const std::string input = "9\n2\n5\nA\nB\nC\n\n\n\n\n\n\nD\nE\n\n\n\n\n";
  // The descriptors closed (or, to compare, open on /dev/null).
  struct Case {
    const char* what;
    bool input;
    bool output;
    bool error;
  };
  const Case cases[] = {
      {"standard input", true, false, false},
      {"standard output", false, true, false},
      {"standard error", false, false, true},
      // All three: the program would read its own screen text as keys.
      {"all three", true, true, true},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    auto run = [&](testing::Stream instead) {
      testing::Launch launch{
          .program = "KOVIN2",
          .directory = dir.path(),
          .environment = {"TALVEN_DRIVE_B=" + dir.path().string(), "TALVEN_PRINTER=out.prn"}};
      if (c.input) launch.input = instead;
      if (c.output) launch.output = instead;
      if (c.error) launch.error = instead;
      testing::RunProgram(launch, input);
      std::string printed = dir.ReadFile("out.prn");
      unlink((dir.path() / "out.prn").c_str());
      return printed;
    };
    std::string expected = run(testing::Stream::kNull);
    EXPECT_EQ(run(testing::Stream::kClosed), expected) << c.what;
  }
}

// VELDRA3 printing to out.prn of `dir`, given the answer 12 and the end of its input.
void StartVeldra3(testing::StartedProgram& run) {
  run.Type("12\r");
  run.CloseInput();
}

testing::Launch Veldra3ToOutPrn(const ScopedTempDir& dir) {
  return {.program = "VELDRA3", .directory = dir.path(), .environment = {"TALVEN_PRINTER=out.prn"}};
}

constexpr const char* kWaitLine =
    "out.prn: waiting for another program's print job on this file to end (Ctrl-C ends the "
    "wait)\n";

// Given another run's job on the printer file, then a run waits, says so on standard error,
// and prints its whole job after the other one.
TEST(PrinterTarget, ARunWaitsForAnotherRunsJobOnTheSameFile) {
  ScopedTempDir dir;
  ASSERT_EQ(RunWithPrinter("VELDRA3", "job.prn", "12\r", dir).status, 0);
  const std::string job = dir.ReadFile("job.prn");
  int other =
      open((dir.path() / "out.prn").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  ASSERT_EQ(write(other, "OTHER ", 6), 6);
  testing::StartedProgram run(Veldra3ToOutPrn(dir));
  StartVeldra3(run);
  ASSERT_TRUE(run.WaitForError("waiting")) << run.err();
  ASSERT_EQ(write(other, "JOB", 3), 3);
  close(other);  // the other job ends
  int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(run.err(), kWaitLine);
  EXPECT_TRUE(dir.ReadFile("out.prn") == "OTHER JOB" + job);
}

TEST(PrinterTarget, RunsStartedAtOnceLeaveTheirJobsOneAfterAnother) {
  ScopedTempDir dir;
  std::string merlox;
  for (int i = 1; i <= 150; ++i) merlox += "&l" + std::to_string(i) + "D\r\n";
  dir.WriteFile("MERLOX", merlox);
  ASSERT_EQ(RunWithPrinter("TARRIN", "job.prn", "35\r12\r34\r10\r7\r0\r", dir).status, 0);
  const std::string job = dir.ReadFile("job.prn");
  dir.WriteFile("keys", "35\r12\r34\r10\r7\r0\r");
  std::vector<std::unique_ptr<testing::StartedProgram>> runs;
  for (int i = 0; i < 8; ++i) {
    int keys = open((dir.path() / "keys").c_str(), O_RDONLY | O_CLOEXEC);
    runs.push_back(std::make_unique<testing::StartedProgram>(
        testing::Launch{.program = "TARRIN",
                        .directory = dir.path(),
                        .environment = {"TALVEN_PRINTER=out.prn"},
                        .output = testing::Stream::kNull,
                        .input_fd = keys}));
    close(keys);
  }
  for (auto& run : runs)
    EXPECT_EQ(testing::StartedProgram::ExitStatus(run->Wait()), 0) << run->err();
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += job;
  EXPECT_TRUE(dir.ReadFile("out.prn") == expected) << dir.ReadFile("out.prn").size();
}

TEST(PrinterTarget, CtrlCEndsTheWaitForAnotherRunsJob) {
  ScopedTempDir dir;
  int other =
      open((dir.path() / "out.prn").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  testing::StartedProgram run(Veldra3ToOutPrn(dir));
  StartVeldra3(run);
  ASSERT_TRUE(run.WaitForError("waiting")) << run.err();
  run.Signal(SIGINT);
  int status = run.Wait(std::chrono::seconds(5));
  close(other);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(dir.ReadFile("out.prn"), "");
}

}  // namespace
}  // namespace talven::printers
