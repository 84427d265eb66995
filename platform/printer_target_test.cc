#include "platform/printer_target.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/cups_port.h"
#include "platform/device_port.h"
#include "platform/file_port.h"
#include "platform/socket_port.h"
#include "testing/fake_ipp_server.h"
#include "testing/loopback_listener.h"
#include "testing/program_harness.h"

namespace talven {
namespace {

using testing::ScopedTempDir;

// Runs bin/`program` in `dir` with answers from a pipe and the printer `printer`; `settings`
// are further environment settings for the shell.
testing::ExecutableRun RunWithPrinter(const std::string& program, const std::string& printer,
                                      const std::string& input, const ScopedTempDir& dir,
                                      const std::string& settings = "") {
  dir.WriteFile(".stdin", input);
  std::string command = "cd '" + dir.path().string() + "' && " + settings + " TALVEN_PRINTER='" +
                        printer + "' '" TALVEN_BIN_DIR "/" + program +
                        "' < .stdin > .stdout 2> .stderr";
  int raw = std::system(command.c_str());
  testing::ExecutableRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = dir.ReadFile(".stdout");
  run.err = dir.ReadFile(".stderr");
  return run;
}

TEST(PrinterTarget, EachFormChoosesItsPort) {
  testing::ScopedTempDir dir;
  std::string error;
  auto port = [&](const char* target) { return MakePrinterPort(target, "VELDRA3", &error); };
  EXPECT_NE(dynamic_cast<FilePort*>(port(nullptr).get()), nullptr);
  EXPECT_NE(dynamic_cast<FilePort*>(port("").get()), nullptr);
  EXPECT_NE(dynamic_cast<FilePort*>(port("out.prn").get()), nullptr);
  EXPECT_NE(dynamic_cast<DevicePort*>(port("/dev/null").get()), nullptr);
  EXPECT_NE(dynamic_cast<DevicePort*>(port("/dev/usb/lp7").get()), nullptr);
  EXPECT_NE(dynamic_cast<SocketPort*>(port("socket://printer").get()), nullptr);
  if (HaveCups()) {
    EXPECT_NE(dynamic_cast<CupsPort*>(port("cups:").get()), nullptr);
    EXPECT_NE(dynamic_cast<CupsPort*>(port("cups:DeskJet").get()), nullptr);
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

TEST(PrinterTarget, AProgramPrintsToACupsQueue) {
  if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
  ScopedTempDir dir;
  ASSERT_EQ(RunWithPrinter("VELDRA3", "out.prn", "12\r", dir).status, 0);
  testing::FakeIppServer spooler("DeskJet");
  auto run =
      RunWithPrinter("VELDRA3", "cups:DeskJet", "12\r", dir, "CUPS_SERVER=" + spooler.address());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> documents;
  for (const auto& request : spooler.requests()) {
    if (request.operation == 0x0006) documents.push_back(request.document);
  }
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0], dir.ReadFile("out.prn"));
}

TEST(PrinterTarget, AJobTheQueueRefusesIsReportedAtTheEnd) {
  if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
  ScopedTempDir dir;
  testing::FakeIppServer spooler("DeskJet", "Printer is stopped");
  auto run =
      RunWithPrinter("VELDRA3", "cups:DeskJet", "12\r", dir, "CUPS_SERVER=" + spooler.address());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("VELDRA3"), std::string::npos);  // the dialogue ran to its end
  EXPECT_EQ(run.err, "cups:DeskJet: the print job was not accepted: Printer is stopped\n");
}

}  // namespace
}  // namespace talven
