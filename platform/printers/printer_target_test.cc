#include "platform/printers/printer_target.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/printers/cups_port.h"
#include "platform/printers/device_port.h"
#include "platform/printers/file_port.h"
#include "platform/printers/job_port.h"
#include "platform/printers/socket_port.h"
#include "testing/fake_ipp_server.h"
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
  EXPECT_NE(dynamic_cast<SocketPort*>(port("Socket://printer").get()), nullptr);
  EXPECT_NE(dynamic_cast<JobPort*>(port("pdf:out.pdf").get()), nullptr);
  if (HaveCups()) {
    EXPECT_NE(dynamic_cast<JobPort*>(port("ipp://printer").get()), nullptr);
    EXPECT_NE(dynamic_cast<JobPort*>(port("IPPS://printer/ipp/print").get()), nullptr);
    EXPECT_NE(dynamic_cast<JobPort*>(port("cups-pdf:Office").get()), nullptr);
    EXPECT_NE(dynamic_cast<CupsPort*>(port("CUPS:DeskJet").get()), nullptr);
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

// The settings as the README's Settings table documents them: a wrong or missing row of the
// table of targets shows here.
TEST(PrinterTarget, HelpDescribesTheSettingsAndEachForm) {
  testing::ScopedTempDir dir;
  auto help = testing::RunExecutable("VELDRA3 --help", "", dir);
  ASSERT_EQ(help.status, 0);
  const std::string cups_queue =
      "                    cups:QUEUE           a CUPS print queue, the job sent when\n"
      "                                         the program ends (cups: the default\n"
      "                                         queue, cups:QUEUE/INSTANCE an lpoptions\n"
      "                                         instance)\n";
  const std::string driverless =
      "                    ipp://HOST[:PORT]/PATH  a driverless (IPP) printer, ipps://\n"
      "                                         over TLS: PCL when it takes it, else\n"
      "                                         the drawn pages as PDF or PWG raster\n"
      "                    cups-pdf:QUEUE       the drawn pages as PDF to a CUPS queue\n"
      "                                         (cups-pdf: the default queue)\n";
  const std::string expected =
      "Settings (environment variables):\n"
      "  TALVEN_PRINTER  where the printer output goes (default: the file LPT1.PRN\n"
      "                  in the current directory):\n"
      "                    a file path          the bytes are appended\n"
      "                    /dev/usb/lp0         a USB printer (or /dev/lp0, the\n"
      "                                         first parallel port)\n"
      "                    socket://HOST[:PORT] a network printer's raw port\n"
      "                                         (9100 when no port is given)\n" +
      (HaveCups() ? cups_queue : "") +
      "                    pdf:FILE             the pages drawn as talven-preview draws\n"
      "                                         them, one PDF document per run\n"
      "                    view:                the pages drawn in this terminal at the\n"
      "                                         end of the run, nothing printed\n" +
      (HaveCups() ? driverless : "") +
      "  TALVEN_FONTS    the font map for drawing soft fonts; unset, the first that\n"
      "                  exists of $XDG_CONFIG_HOME/talven/fonts.map (by default\n"
      "                  ~/.config/talven/fonts.map) and talven/fonts.map in each\n"
      "                  folder of $XDG_CONFIG_DIRS (by default /etc/xdg)\n"
      "\n"
      "The manual: man VELDRA3; the whole suite: man talven.\n";
  const size_t settings = help.out.find("Settings (environment variables):\n");
  ASSERT_NE(settings, std::string::npos) << help.out;
  EXPECT_EQ(help.out.substr(settings, expected.size()), expected);
}

// Given a setting, then the program either prints where it says (status 0, the file named
// `printed` made) or stops before the dialogue: status 2, a message that begins as given,
// nothing on the screen and no file made.
TEST(PrinterTarget, EachSettingIsAcceptedOrRefusedAtStart) {
  const std::string forms =
      HaveCups() ? "a file path, /dev/usb/lp0, socket://HOST[:PORT], cups:QUEUE, pdf:FILE, view:, "
                   "ipp://HOST[:PORT]/PATH, ipps://HOST[:PORT]/PATH, "
                   "dnssd://SERVICE._ipp._tcp.local/, cups-pdf:QUEUE"
                 : "a file path, /dev/usb/lp0, socket://HOST[:PORT], pdf:FILE, view:";
  const std::string no_cups = "these programs were built without CUPS";
  struct Case {
    std::string setting;
    std::string printed;  // accepted: the file it prints to ("" for none)
    std::string message;  // refused: the start of the message after "TALVEN_PRINTER=SETTING: "
  };
  const Case cases[] = {
      {"", "LPT1.PRN", ""},
      {"LPT1.PRN", "LPT1.PRN", ""},
      {"out.prn", "out.prn", ""},
      {"./a:b", "a:b", ""},
      {"/dev/null", "", ""},
      {"PDF:out.pdf", "out.pdf", ""},
      {"Pdf:", "", "the PDF file's name is missing (pdf:FILE)"},
      {"view:x", "", "view: takes nothing after the colon"},
      {"VIEW:", "", "the standard output is not a terminal, where view: shows the pages"},
      {"cups-pfd:Office", "",
       "cups-pfd: is not a kind of printer; the forms are " + forms +
           " (./cups-pfd:Office for a file of that name)"},
      {"LPT1:", "", "LPT1: is not a kind of printer; the forms are " + forms + " (./LPT1: "},
      {"C:\\OUT.PRN", "", "C: is not a kind of printer; the forms are "},
      {"sokcet://printer.example:9100", "",
       "sokcet: is not a kind of printer; the forms are " + forms + "\n"},
      {"dnssd://Office.local/", "",
       HaveCups() ? "a dnssd:// printer is a service of the type _ipp or _ipps" : no_cups},
      {"DNSSD://Office._ipp._tcp.local:631/", "",
       HaveCups() ? "a printer's DNS-SD service has no port" : no_cups},
      {"ipp://printer/ipp/print?copies=2", "",
       HaveCups() ? "the address's option copies=2 is not one CUPS's ipp backend takes" : no_cups},
      {"usb://HP/DeskJet%20500", "", "usb: is not a kind of printer"},
      {"lpd://printer/queue", "", "lpd: is not a kind of printer"},
      {"http://printer:631/ipp/print", "", "http: is not a kind of printer"},
      {"SOCKET://", "", "no host name"},
      {"socket:printer", "", "a network printer is written socket://HOST"},
      {"CUPS:Desk Jet", "", HaveCups() ? "a queue name has no blanks" : no_cups},
      {"IPP://", "", HaveCups() ? "the printer's host name is missing" : no_cups},
      {"ipp:printer", "", HaveCups() ? "an IPP printer is written ipp://" : no_cups},
      {"Cups-Pdf:a/b/c", "", HaveCups() ? "a queue instance is written" : no_cups},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    auto run = RunWithPrinter("VELDRA3", c.setting, "12\r", dir);
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name[0] != '.') made.push_back(name);  // not the run's .stdin, .stdout, .stderr
    }
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << c.setting << ": " << run.err;
      EXPECT_EQ(made, c.printed.empty() ? std::vector<std::string>{}
                                        : std::vector<std::string>{c.printed})
          << c.setting;
    } else {
      EXPECT_EQ(run.status, 2) << c.setting;
      EXPECT_EQ(run.out, "") << c.setting;
      EXPECT_EQ(run.err.rfind("VELDRA3: TALVEN_PRINTER=" + c.setting + ": " + c.message, 0), 0u)
          << run.err;
      EXPECT_EQ(made, std::vector<std::string>{}) << c.setting;
    }
  }
}

// Given a setting with a password or control bytes, then every message that shows it shows it
// without the password ("***") and with its control bytes escaped; user information is never
// read as host and port.
TEST(PrinterTarget, MessagesShowSettingsWithoutPasswordsOrControlBytes) {
  const std::string no_cups = "these programs were built without CUPS";
  const std::string user_info =
      "the address's user information (alice:***@) is not sent to "
      "printers: write the address without it\n";
  struct Case {
    std::string setting;
    int status;
    std::string message;  // the whole of standard error, or (status 1) its first line
  };
  const Case cases[] = {
      {"ipp://alice:s3cret@printer.example:631/ipp/print", 2,
       "TALVEN_PRINTER=ipp://alice:***@printer.example:631/ipp/print: " +
           (HaveCups() ? user_info : no_cups + "\n")},
      // Not a port: the password was once read as one.
      {"IPPS://alice:s3cret@printer.example/", 2,
       "TALVEN_PRINTER=IPPS://alice:***@printer.example/: " +
           (HaveCups() ? user_info : no_cups + "\n")},
      // The user information ends at the last '@'.
      {"ipp://alice:s3@cret@[::1]:631/", 2,
       "TALVEN_PRINTER=ipp://alice:***@[::1]:631/: " +
           (HaveCups() ? "the address's user information (alice:***@) is not sent to printers: "
                         "write the address without it\n"
                       : no_cups + "\n")},
      {"socket://alice:s3cret@printer.example:9100", 2,
       "TALVEN_PRINTER=socket://alice:***@printer.example:9100: a network printer's raw port "
       "takes no user name or password (USER@)\n"},
      {"lpd://alice:s3cret@printer/queue", 2,
       "TALVEN_PRINTER=lpd://alice:***@printer/queue: lpd: is not a kind of printer; "},
      {"socket://printer\x7f", 2,
       "TALVEN_PRINTER=socket://printer\\x7F: no host name, or a host name with a character "
       "that does not belong there\n"},
      {"LPT1:\a\x01", 2, "TALVEN_PRINTER=LPT1:\\a\\x01: LPT1: is not a kind of printer; "},
      {"ipp://printer/ipp/print?\x1b]0;x\a", 2,
       HaveCups() ? "TALVEN_PRINTER=ipp://printer/ipp/print?\\e]0;x\\a: the address's option "
                    "\\e]0;x\\a is not one CUPS's ipp backend takes"
                  : "TALVEN_PRINTER=ipp://printer/ipp/print?\\e]0;x\\a: " + no_cups},
      {"pdf:/nonexist/\x1b]0;pwned\a.pdf", 1,
       "pdf:/nonexist/\\e]0;pwned\\a.pdf: cannot write in /nonexist: a folder on the way is "
       "missing; nothing was printed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    ScopedTempDir dir;
    auto run = RunWithPrinter("VELDRA3", c.setting, "12\r", dir);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.rfind("VELDRA3: " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("s3"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("cret"), std::string::npos) << run.err;
    for (char byte : run.err) {
      EXPECT_TRUE(byte == '\n' || (static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7f))
          << run.err;
    }
  }
}

// Given a queue's scheme in capitals, then the job goes to that queue as with cups:.
TEST(PrinterTarget, ASchemeIsReadInAnyCase) {
  if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
  ScopedTempDir dir;
  ASSERT_EQ(RunWithPrinter("VELDRA3", "out.prn", "12\r", dir).status, 0);
  testing::FakeIppServer spooler("RawDJ");
  auto run =
      RunWithPrinter("VELDRA3", "CUPS:RawDJ", "12\r", dir, {"CUPS_SERVER=" + spooler.address()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "VELDRA3: request id is RawDJ-42 (1 file(s))\n");
  std::string document = "<none>";
  bool validated = false;
  for (const auto& request : spooler.requests()) {
    // Print-Job, or Send-Document after Create-Job: the document is the same either way.
    if (request.operation == 0x0002 || request.operation == 0x0006) document = request.document;
    // Validate-Job at start, which this spooler answers as an operation it does not have: that
    // refuses nothing.
    validated = validated || request.operation == 0x0004;
  }
  EXPECT_TRUE(document == dir.ReadFile("out.prn")) << document.size();
  EXPECT_TRUE(validated);
}

TEST(PrinterTarget, ATargetThatNamesNoPrinterStopsBeforeTheDialogue) {
  ScopedTempDir dir;
  auto run = RunWithPrinter("VELDRA3", "socket://", "12\r", dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "VELDRA3: TALVEN_PRINTER=socket://: no host name, or a host name with a character "
            "that does "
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
    "VELDRA3: out.prn: waiting for another program's print job on this file to end (Ctrl-C "
    "ends the wait)\n";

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
