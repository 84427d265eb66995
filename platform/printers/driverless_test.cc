// ipp:// and ipps:// printers against a real driverless printer (ippeveprinter, with D-Bus and
// Avahi), and cups-pdf: against a real scheduler whose queue leads to one, all in private
// network, mount and process namespaces of the test's own. Every printed page is checked
// against the preview's own drawing of the same stream.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/printers/dnssd_service.h"
#include "platform/printers/ipp_printer.h"
#include "render/release_font_caches.h"
#include "testing/drawn_pages.h"
#include "testing/driverless_printer.h"
#include "testing/fixture_streams.h"
#include "testing/loopback_listener.h"
#include "testing/page_probes.h"
#include "testing/private_cupsd.h"
#include "testing/program_harness.h"
#include "testing/program_launcher.h"

namespace talven::printers {
namespace {

namespace fixtures = render::testing;
using testing::DecodeRaster;
using testing::ExpectInkAsPreviewDraws;
using testing::kFontMap;
using testing::kFrameColumns;
using testing::kMirelaColumns;
using testing::ProgramRun;
using testing::Rasterise;
using testing::ReadAll;
using testing::RunProgram;
using testing::ScopedTempDir;

// A program started with its standard input and output on pipes of the test's own, so that the
// test can act on what it shows while it runs. It is killed by its process id when the test ends
// before it.
class TypedRun : public testing::StartedProgram {
 public:
  TypedRun(const std::string& program, const std::string& printer, const ScopedTempDir& dir)
      : StartedProgram({.program = program,
                        .directory = dir.path(),
                        .environment = {"TALVEN_PRINTER=" + printer, "TALVEN_FONTS=" + kFontMap,
                                        "TALVEN_DRIVE_B=.", "PAPERSIZE=letter"}}),
        start_(std::chrono::steady_clock::now()) {}

  /// What the run did once the program has ended (its input is closed first).
  ProgramRun Wait() {
    CloseInput();
    const int status = ExitStatus(StartedProgram::Wait());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
    return {status, err(), took.count(), out()};
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

class DriverlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::InPrivateNetwork()) {
      GTEST_SKIP() << "needs root and unshare for private network and mount namespaces";
    }
  }
};

TEST_F(DriverlessTest, PdfOnlyPrinterGetsTheRulerDrawn) {
  // Plain and over TLS (the printer's own certificate, taken on first use).
  for (const std::string scheme : {"ipp", "ipps"}) {
    testing::DriverlessPrinter printer("application/pdf");
    ASSERT_TRUE(printer.ready()) << printer.Logs();
    ScopedTempDir dir;
    const std::string uri = scheme + printer.uri().substr(3);
    const ProgramRun run = RunProgram("MIRELA", "12\n\n", uri, dir, kFontMap,
                                      {"HOME=" + dir.path().string(), "XDG_STATE_HOME="});
    ASSERT_EQ(run.status, 0) << uri << ": " << run.err;
    const std::string port = uri.substr(uri.rfind(':') + 1, uri.find("/ipp") - uri.rfind(':') - 1);
    const std::string kept =
        dir.path().string() + "/.local/state/talven/printers/127.0.0.1_" + port + ".pem";
    // The printer takes 5 seconds to print: the run waits for it and says so.
    EXPECT_EQ(run.err, (scheme == "ipps" ? "MIRELA: " + uri +
                                               ": the printer's certificate was seen for the first "
                                               "time; it is kept in " +
                                               kept +
                                               ", and a printer that shows another one is "
                                               "refused\n"
                                         : "") +
                           "MIRELA: request id is TalvenTest-1 (1 file(s))\nMIRELA: " + uri +
                           ": waiting for the printer to print the job (Ctrl-C stops waiting; the "
                           "job TalvenTest-1 stays at the printer)\n");
    const auto jobs = printer.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].filename(), "1-mirela.pdf");
    const auto pages = Rasterise(jobs[0]);
    ASSERT_EQ(pages.size(), 1u);
    ExpectInkAsPreviewDraws(pages[0], fixtures::MirelaStream("12", ""), kMirelaColumns);
  }
}

TEST_F(DriverlessTest, APrinterNamedByItsDnsSdServiceIsLookedUp) {
  // The names lpinfo -v writes for the printer's service, found through the private Avahi.
  testing::DriverlessPrinter printer("application/pdf", /*print_seconds=*/0);
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  const testing::Environment settings = {"XDG_STATE_HOME=" + dir.path().string()};
  int job = 0;
  for (const char* target :
       {"ipp://TalvenTest._ipp._tcp.local/", "dnssd://TalvenTest._ipp._tcp.local/?uuid=1-2-3",
        "ipps://TalvenTest._ipps._tcp.local/?waitjob=false"}) {
    const ProgramRun run = RunProgram("BOXFRAME", "", target, dir, kFontMap, settings);
    ASSERT_EQ(run.status, 0) << target << ": " << run.err;
    ++job;
    EXPECT_NE(run.err.find("request id is TalvenTest-" + std::to_string(job) + " (1 file(s))"),
              std::string::npos)
        << target << ": " << run.err;
  }
  EXPECT_EQ(printer.Jobs().size(), 3u);
  const ProgramRun missing =
      RunProgram("BOXFRAME", "", "ipp://Nobody._ipp._tcp.local/", dir, kFontMap, settings);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("Error 24"), std::string::npos) << missing.out;
  EXPECT_NE(missing.err.find("the printer's DNS-SD service Nobody._ipp._tcp.local was not found"),
            std::string::npos)
      << missing.err;
}

TEST_F(DriverlessTest, AnIppsPrinterThatShowsAnotherCertificateIsRefused) {
  testing::DriverlessPrinter printer("application/pdf", /*print_seconds=*/0);
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  const std::string uri = "ipps" + printer.uri().substr(3);
  const std::string state = (dir.path() / "state").string();
  const testing::Environment settings = {"XDG_STATE_HOME=" + state};
  ProgramRun run = RunProgram("MIRELA", "12\n\n", uri, dir, kFontMap, settings);
  ASSERT_EQ(run.status, 0) << run.err;
  // Known now: the next job says nothing of it.
  run = RunProgram("MIRELA", "12\n\n", uri, dir, kFontMap, settings);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("MIRELA: request id is TalvenTest-2 (1 file(s))\n"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("certificate"), std::string::npos) << run.err;
  // Another certificate in its place, as another machine on the printer's address would show.
  std::filesystem::path kept;
  for (const auto& entry : std::filesystem::directory_iterator(state + "/talven/printers")) {
    kept = entry.path();
  }
  const std::string pem = ReadAll(kept);
  ASSERT_EQ(pem.substr(0, 27), "-----BEGIN CERTIFICATE-----") << pem;
  std::string other = pem;
  other[40] = other[40] == 'A' ? 'B' : 'A';
  dir.WriteFile("other.pem", other);
  std::filesystem::rename(dir.path() / "other.pem", kept);
  run = RunProgram("MIRELA", "12\n\n", uri, dir, kFontMap, settings);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error 57"), std::string::npos) << run.out;
  EXPECT_NE(
      run.err.find(uri + ": the printer's certificate is not the one it showed before (kept in " +
                   kept.string() + ")"),
      std::string::npos)
      << run.err;
  EXPECT_EQ(printer.Jobs().size(), 2u);
  EXPECT_EQ(ReadAll(kept), other);
}

TEST_F(DriverlessTest, APrintersPaperIsTheJobsAndItsMarginsAreSaid) {
  // An A4 printer with half an inch at the top and bottom that takes only colour PWG raster;
  // the user's paper, letter, is not loaded.
  ScopedTempDir dir;
  // An attributes file replaces ippeveprinter's own make and default media, which IPP wants.
  dir.WriteFile("a4.conf",
                "ATTR text printer-make-and-model \"Talven A4\"\n"
                "ATTR keyword media-default iso_a4_210x297mm\n"
                "ATTR keyword media-ready iso_a4_210x297mm\n"
                "ATTR keyword media-supported iso_a4_210x297mm,na_letter_8.5x11in\n"
                "ATTR collection media-col-default {\n"
                "  MEMBER collection media-size { MEMBER integer x-dimension 21000"
                " MEMBER integer y-dimension 29700 }\n"
                "  MEMBER integer media-top-margin 1270\n"
                "  MEMBER integer media-bottom-margin 1270\n"
                "  MEMBER integer media-left-margin 318\n"
                "  MEMBER integer media-right-margin 318\n"
                "}\n"
                "ATTR integer media-top-margin-supported 0,1270\n"
                "ATTR integer media-bottom-margin-supported 0,1270\n"
                "ATTR integer media-left-margin-supported 0,318\n"
                "ATTR integer media-right-margin-supported 0,318\n"
                "ATTR keyword pwg-raster-document-type-supported srgb_8\n"
                "ATTR resolution pwg-raster-document-resolution-supported 300dpi\n");
  testing::DriverlessPrinter printer("", -1, {"-a", (dir.path() / "a4.conf").string()});
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  const std::string keys = "9\n2\n5\nA\nB\nC\n\n\n\n\n\n\nD\nE\n\n\n\n\nY\n\n";
  const ProgramRun run = RunProgram("KOVIN2", keys, printer.uri(), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  std::vector<cups_page_header2_t> headers;
  const auto pages = DecodeRaster(ReadAll(jobs[0]), &headers);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(headers[0].PageSize[0], 595u);  // A4
  EXPECT_EQ(headers[0].PageSize[1], 841u);
  EXPECT_STREQ(headers[0].cupsPageSizeName, "iso_a4_210x297mm");
  EXPECT_EQ(headers[0].cupsColorSpace, CUPS_CSPACE_SRGB);
  EXPECT_GT(std::count(pages[0].grey.begin(), pages[0].grey.end(), 0), 0);
  // What the DeskJet loses, as the preview says it, then what the printer's margins lose.
  const std::string name = printer.uri() + ": page 1";
  EXPECT_NE(run.err.find(name + ": 3 characters cut at the top edge of the printable area, partly "
                                "printed"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(name + ", the printer's margins (top 12.7 mm, bottom 12.7 mm, left "
                                "3.18 mm, right 3.18 mm): "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("characters above the printable area, not printed"), std::string::npos);
  // The job's media is the paper it was drawn on.
  std::string output;
  testing::ChildProcess ipptool({"ipptool", "-tv", printer.uri() + "/1", "get-job-attributes.test"},
                                dir.path() / "job.txt");
  ipptool.Wait();
  output = dir.ReadFile("job.txt");
  EXPECT_NE(output.find("iso_a4_210x297mm"), std::string::npos) << output;
}

TEST_F(DriverlessTest, RasterOnlyPrinterGetsTheFrameDrawn) {
  testing::DriverlessPrinter printer("image/pwg-raster");
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  ScopedTempDir spool;  // where the drawn pages wait to be sent: nothing is left there
  const ProgramRun run =
      RunProgram("BOXFRAME", "", printer.uri(), dir, kFontMap, {"TMPDIR=" + spool.path().string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(spool.path()));
  const auto jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  std::vector<cups_page_header2_t> headers;
  const auto pages = DecodeRaster(ReadAll(jobs[0]), &headers);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(headers[0].PageSize[0], 612u);  // the printer's default: letter
  EXPECT_EQ(headers[0].PageSize[1], 792u);
  EXPECT_EQ(headers[0].HWResolution[0], 300u);  // it lists 300 and 600
  EXPECT_EQ(headers[0].cupsBitsPerPixel, 1u);
  ExpectInkAsPreviewDraws(pages[0], fixtures::BoxframeStream(), kFrameColumns);

  // Pages that cannot be kept until they are sent are said, and no job goes.
  const std::string gone = (spool.path() / "gone").string();
  const ProgramRun refused =
      RunProgram("BOXFRAME", "", printer.uri(), dir, kFontMap, {"TMPDIR=" + gone});
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find(": the drawn pages could not be kept in " + gone +
                             ": No such file or directory; nothing was printed"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(printer.Jobs().size(), 1u);
}

TEST_F(DriverlessTest, APrinterThatTakesPclGetsEveryProgramsBytesUnchanged) {
  struct Case {
    const char* program;
    const char* input;
  };
  const Case cases[] = {
      {"BOXFRAME", ""},
      {"MIRELA", "12\n\n"},
      {"MIRELO", ""},
      {"FONTPICK", "5\n"},
      {"VELDRA3", "\n"},
      {"KOVIN2", "\n4\n\n\n\n\n\nDORA DOE\nEAST ROAD\n\n\n\n\n\n"},
      {"VELDRA5", "\n1\n3\n\nABC\n1\n\nQ\n"},
  };
  for (const Case& c : cases) {
    // A printer of its own, done with each job at once: the run waits until it is printed.
    testing::DriverlessPrinter printer("application/vnd.hp-PCL,application/pdf",
                                       /*print_seconds=*/0);
    ASSERT_TRUE(printer.ready()) << printer.Logs();
    ScopedTempDir file_dir;
    file_dir.WriteFile("FNUM", "\"5\"\r\n\"0\"\r\n");
    const ProgramRun to_file = RunProgram(c.program, c.input, "printed.prn", file_dir);
    ScopedTempDir dir;
    dir.WriteFile("FNUM", "\"5\"\r\n\"0\"\r\n");
    const ProgramRun run = RunProgram(c.program, c.input, printer.uri(), dir);
    EXPECT_EQ(run.status, to_file.status) << c.program << ": " << run.err;
    const auto jobs = printer.Jobs();
    ASSERT_EQ(jobs.size(), 1u) << c.program << ": " << run.err;
    EXPECT_EQ(ReadAll(jobs[0]), file_dir.ReadFile("printed.prn")) << c.program;
    EXPECT_NE(run.err.find("request id is TalvenTest-1 (1 file(s))"), std::string::npos) << run.err;
  }
}

TEST_F(DriverlessTest, EachKindOfProgramOnAPdfPrinter) {
  // A page for each; FONTPICK puts nothing on paper and sends no job.
  struct Case {
    const char* program;
    const char* input;
    std::string stream;  // as the file printer gets it; empty: no job
  };
  const Case cases[] = {
      {"MIRELO", "", fixtures::MireloStream()},
      {"KOVIN2", "\n4\n\n\n\n\n\nDORA DOE\nEAST ROAD\n\n\n\n\n\n", ""},
      {"VELDRA5", "\n1\n3\n\nABC\n1\n\nQ\n", fixtures::VeldraTitleLabelStream("ABC", "5", "0")},
      {"FONTPICK", "5\n", ""},
  };
  for (const Case& c : cases) {
    testing::DriverlessPrinter printer("application/pdf", /*print_seconds=*/0);
    ASSERT_TRUE(printer.ready()) << printer.Logs();
    ScopedTempDir dir;
    dir.WriteFile("FNUM", "\"5\"\r\n\"0\"\r\n");
    const ProgramRun run = RunProgram(c.program, c.input, printer.uri(), dir);
    ASSERT_EQ(run.status, 0) << c.program << ": " << run.err;
    if (std::string(c.program) == "FONTPICK") {
      EXPECT_NE(run.err.find("no page"), std::string::npos) << run.err;
      EXPECT_TRUE(printer.Jobs().empty());
      continue;
    }
    ASSERT_EQ(printer.Jobs().size(), 1u) << c.program << ": " << run.err;
    const auto pages = Rasterise(printer.Jobs().back());
    ASSERT_FALSE(pages.empty()) << c.program;
    if (!c.stream.empty()) ExpectInkAsPreviewDraws(pages[0], c.stream, {});
  }
}

TEST_F(DriverlessTest, AJobThePrinterCannotPrintIsAPrinterErrorAtTheEnd) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      // Out of paper: the job stays at the printer.
      {"echo 'STATE: +media-empty-error' >&2\nsleep 30",
       ": Error 27: the printer is out of paper (media-empty-"},
      {"echo 'STATE: +media-jam-error' >&2\nsleep 30",
       ": Error 57: the printer reports a paper jam (media-jam-"},
      // The printer gives the job up.
      {"exit 1", ": Error 57: the printer aborted the job"},
  };
  for (const auto& c : cases) {
    testing::DriverlessPrinter printer("application/pdf", -1, {}, c.script);
    ASSERT_TRUE(printer.ready()) << printer.Logs();
    ScopedTempDir dir;
    const ProgramRun run = RunProgram("BOXFRAME", "", printer.uri(), dir);
    EXPECT_EQ(run.status, 1) << c.script << ": " << run.err;
    EXPECT_NE(run.err.find("request id is TalvenTest-1 (1 file(s))\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(printer.uri() + c.message), std::string::npos) << run.err;
    // A printer that waits for a hand keeps the job.
    if (std::string(c.script) != "exit 1") {
      EXPECT_NE(run.err.find("; the job TalvenTest-1 stays at the printer"), std::string::npos)
          << run.err;
    }
  }
}

TEST_F(DriverlessTest, AWrongPathOrAPrinterThatIsOffIsNamed) {
  testing::DriverlessPrinter printer("application/pdf");
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  // A printer that answers questions on any path takes jobs only on its own: asked at start, it
  // says so, and the run stops before the dialogue with the path the printer lists.
  const std::string base = printer.uri().substr(0, printer.uri().find("/ipp/print"));
  const struct {
    const char* path;
    const char* cause;
  } cases[] = {
      {"/", "the printer has no print service at / (its print service is at /ipp/print)"},
      {"/printers/NoSuchQueue",
       "the printer has no print service at /printers/NoSuchQueue (no such queue there)"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunProgram("BOXFRAME", "", base + c.path, dir);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "BOXFRAME: TALVEN_PRINTER=" + base + c.path + ": " + c.cause + "\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(printer.Jobs().empty());
  // A printer that is not there may be switched on before the first statement: it is reported
  // there, with the cause.
  const std::string off = "ipp://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort()) + "/";
  const ProgramRun later = RunProgram("BOXFRAME", "", off, dir);
  EXPECT_EQ(later.status, 1);
  EXPECT_NE(later.out.find("Error 24"), std::string::npos) << later.out;
  EXPECT_NE(later.err.find(off + ": the printer cannot be reached (Connection refused)"),
            std::string::npos)
      << later.err;
}

TEST_F(DriverlessTest, ASecondJobWaitsWhileThePrinterIsBusyWithTheFirst) {
  testing::DriverlessPrinter printer("application/pdf");
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  // The first run waits until its job is printed, and says so while it waits.
  ProgramRun run = RunProgram("BOXFRAME", "", printer.uri(), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("busy"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(printer.uri() +
                         ": waiting for the printer to print the job (Ctrl-C stops waiting; the "
                         "job TalvenTest-1 stays at the printer)"),
            std::string::npos)
      << run.err;
  // A job of another program keeps the printer busy.
  ASSERT_EQ(std::system(("ipptool -q -f " + printer.Jobs()[0].string() + " " + printer.uri() +
                         " print-job.test")
                            .c_str()),
            0);
  run = RunProgram("MIRELO", "", printer.uri(), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("the printer is busy with another job; the job waits"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("request id is TalvenTest-3 (1 file(s))"), std::string::npos) << run.err;
  std::string names;
  for (const auto& job : printer.Jobs()) names += job.filename().string() + " ";
  EXPECT_EQ(names.substr(0, 15), "1-boxframe.pdf ");
  EXPECT_NE(names.find(" 3-mirelo.pdf"), std::string::npos) << names;
}

TEST_F(DriverlessTest, AFormatThePrinterDoesNotTakeIsRefusedBeforeTheDialogue) {
  testing::DriverlessPrinter printer("image/jpeg");
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  const ProgramRun run = RunProgram("BOXFRAME", "", printer.uri(), dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("BOXFRAME: TALVEN_PRINTER=" + printer.uri() + ": ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("takes none of the formats"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("image/jpeg"), std::string::npos) << run.err;
  EXPECT_TRUE(printer.Jobs().empty());
}

// The printer answers questions from anyone but takes jobs only from users it knows: asked at
// start whether it would take one (Validate-Job), it says so, and the run stops before the
// dialogue without a prompt. Over TLS as over a plain connection.
TEST_F(DriverlessTest, APrinterThatAsksForAPasswordIsRefusedBeforeTheDialogue) {
  testing::DriverlessPrinter printer("application/pdf", -1, {"-A"});
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  for (const std::string& uri : {printer.uri(), "ipps" + printer.uri().substr(3)}) {
    const ProgramRun run =
        RunProgram("BOXFRAME", "", uri, dir, kFontMap, {"XDG_STATE_HOME=" + dir.path().string()});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "BOXFRAME: TALVEN_PRINTER=" + uri +
                           ": the printer asks for a user name and password, which these "
                           "programs cannot give\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(printer.Jobs().empty());
}

TEST_F(DriverlessTest, NoPrinterThereIsATimeOutAtTheFirstStatement) {
  ScopedTempDir dir;
  const std::string uri =
      "ipp://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort()) + "/ipp/print";
  const ProgramRun run = RunProgram("BOXFRAME", "", uri, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error 24"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(uri + ": the printer cannot be reached"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing was printed"), std::string::npos) << run.err;
}

TEST_F(DriverlessTest, APrinterThatStopsAnsweringTimesOutOnce) {
  testing::DriverlessPrinter printer("application/pdf");
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  printer.Freeze();
  ScopedTempDir dir;
  const ProgramRun run = RunProgram("MIRELA", "12\n\n", printer.uri(), dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error 24"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("did not answer within 10 seconds"), std::string::npos)
      << run.err << printer.Logs();
  // One wait of 10 seconds, not one per statement or per step.
  EXPECT_GE(run.seconds, 9.0);
  EXPECT_LT(run.seconds, 40.0);
}

TEST_F(DriverlessTest, AStopSignalEndsTheWaitForAPrinterThatDoesNotAnswer) {
  testing::DriverlessPrinter printer("application/pdf");
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  printer.Freeze();
  ScopedTempDir dir;
  // SIGTERM after one second, as `kill` would send it.
  const ProgramRun run = RunProgram("BOXFRAME", "", printer.uri(), dir, kFontMap, {},
                                    {"timeout", "--preserve-status", "-s", "TERM", "1"});
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  EXPECT_LT(run.seconds, 6.0);
}

// Ctrl-C in the dialogue ends the program, and its job is still sent, as to a CUPS queue: also
// when the printer is busy with another job and the job has to wait for it.
TEST_F(DriverlessTest, AJobStoppedByCtrlCInTheDialogueIsStillSent) {
  testing::DriverlessPrinter printer("application/vnd.hp-PCL");
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  ProgramRun run = RunProgram("BOXFRAME", "", printer.uri(), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string merlox;
  for (int i = 1; i <= 150; ++i) merlox += "&l" + std::to_string(i) + "D\r\n";
  dir.WriteFile("MERLOX", merlox);
  // A font pitch sent, then a number outside the list: SIGINT comes once the list's limits are
  // shown, in the pause that follows or in the wait for the next number (the input stays open).
  TypedRun tarrin("TARRIN", printer.uri(), dir);
  tarrin.Type("34\n10\n200\n");
  ASSERT_TRUE(tarrin.WaitForOutput("COMMAND NUMBERS RUN FROM 0 TO 150.")) << tarrin.out();
  tarrin.Signal(SIGINT);
  run = tarrin.Wait();
  EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
  EXPECT_NE(run.err.find("request id is TalvenTest-2 (1 file(s))"), std::string::npos) << run.err;
  const auto jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 2u) << printer.Logs();
  EXPECT_EQ(ReadAll(jobs[1]), "\x1b(s10H");
}

TEST_F(DriverlessTest, CtrlCWhileTheJobIsFollowedEndsTheWaitAndLeavesTheJob) {
  testing::DriverlessPrinter printer("application/pdf", /*print_seconds=*/60);
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  TypedRun boxframe("BOXFRAME", printer.uri(), dir);
  // The wait notice on standard error is the sign that the follow-up runs.
  ASSERT_TRUE(boxframe.WaitForError(printer.uri() + ": waiting for the printer to print the job"))
      << boxframe.err();
  boxframe.Signal(SIGINT);
  const ProgramRun run = boxframe.Wait();
  EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
  EXPECT_NE(run.err.find(printer.uri() +
                         ": stopped waiting for the job to be printed; the job TalvenTest-1 stays "
                         "at the printer\n"),
            std::string::npos)
      << run.err;
  EXPECT_LT(run.seconds, 30.0);
  EXPECT_EQ(printer.Jobs().size(), 1u);
}

// The follow-up's limits, made short for the test: a printer that stops answering once it has
// taken the job is given up after the time limit, and a job that stays as it is at a printer
// that answers, after the limit of a job without progress. Each is Error 24 and leaves the job
// at the printer; neither waits for the production limits (10 seconds, 2 minutes).
TEST_F(DriverlessTest, TheFollowUpGivesUpOnASilentPrinterAndOnAJobWithoutProgress) {
  const struct {
    bool freeze;  // the printer stops answering once the job is accepted
    const char* reason;
  } cases[] = {
      {true,
       "Error 24: the printer did not answer within 2 seconds while the job was printed; the job "
       "TalvenTest-1 stays at the printer if the printer still has it"},
      {false,
       "Error 24: the job made no progress for 2 seconds (waiting for the printer to print the "
       "job); the job TalvenTest-1 stays at the printer"},
  };
  for (const auto& c : cases) {
    // It prints each job for a minute, during which nothing changes.
    testing::DriverlessPrinter printer("application/vnd.hp-PCL", /*print_seconds=*/60);
    ASSERT_TRUE(printer.ready()) << printer.Logs();
    IppAddress address;
    std::string reason;
    ASSERT_TRUE(ParseIppAddress(printer.uri(), &address, &reason)) << reason;
    const auto started = std::chrono::steady_clock::now();
    auto destination = MakeIppDestination(printer.uri(), address, "LIMITS", RenderSettings{},
                                          /*timeout_ms=*/2000, /*job_quiet_ms=*/2000);
    ASSERT_EQ(destination->Open(&reason), PrinterStatus::kOk) << reason;
    std::vector<std::string> notes;
    const bool printed = destination->Deliver(
        "\x1b"
        "E",
        [&](const std::string& line) {
          notes.push_back(line);
          // The job id is told once the printer has taken the job, before it is followed.
          if (c.freeze && line.rfind("request id is", 0) == 0) printer.Freeze();
        },
        &reason);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(printed);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(notes, std::vector<std::string>{"request id is TalvenTest-1 (1 file(s))"});
    EXPECT_LT(took.count(), 9.0) << c.reason;
    ASSERT_EQ(printer.Jobs().size(), 1u);
    EXPECT_EQ(ReadAll(printer.Jobs()[0]),
              "\x1b"
              "E");
  }
}

// ---- cups-pdf:QUEUE against a real scheduler whose queue leads to a driverless printer ----

TEST_F(DriverlessTest, AQueueWhosePrinterIsOutOfPaperKeepsTheJob) {
  if (!testing::HaveCupsScheduler()) GTEST_SKIP() << "no CUPS scheduler installed";
  testing::DriverlessPrinter printer("application/pdf", -1, {},
                                     "echo 'STATE: +media-empty-error' >&2\nsleep 60");
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  testing::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.started()) << cupsd.error();
  std::string output;
  ASSERT_EQ(cupsd.Run("lpadmin -p Everywhere -E -v '" + printer.uri() + "' -m everywhere", &output),
            0)
      << output;
  ScopedTempDir dir;
  const ProgramRun run =
      RunProgram("BOXFRAME", "", "cups-pdf:Everywhere", dir, kFontMap, cupsd.ClientEnvironment());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("cups-pdf:Everywhere: Error 27: the printer is out of paper (media-empty"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("the job Everywhere-1 stays in its queue: it prints once the printer is "
                         "seen to (cancel Everywhere-1 drops it)"),
            std::string::npos)
      << run.err;
  // It is still there.
  ASSERT_EQ(cupsd.Run("lpstat -o Everywhere", &output), 0) << output;
  EXPECT_NE(output.find("Everywhere-1"), std::string::npos) << output;
}

TEST_F(DriverlessTest, ACupsQueueGetsTheDrawnPagesAndConvertsThemForItsPrinter) {
  if (!testing::HaveCupsScheduler()) GTEST_SKIP() << "no CUPS scheduler installed";
  // Done with each job at once, so that the scheduler's second job need not wait for the first.
  testing::DriverlessPrinter printer("application/pdf,image/pwg-raster", /*print_seconds=*/0);
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  testing::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.started()) << cupsd.error();
  std::string output;
  ASSERT_EQ(cupsd.Run("lpadmin -p Everywhere -E -v '" + printer.uri() + "' -m everywhere", &output),
            0)
      << output;
  ASSERT_EQ(cupsd.Run("lpadmin -d Everywhere", &output), 0) << output;

  ScopedTempDir dir;
  for (const char* target : {"cups-pdf:Everywhere", "cups-pdf:"}) {
    const ProgramRun run =
        RunProgram("MIRELA", "12\n\n", target, dir, kFontMap, cupsd.ClientEnvironment());
    ASSERT_EQ(run.status, 0) << target << ": " << run.err;
    EXPECT_NE(run.err.find("request id is Everywhere-"), std::string::npos) << run.err;
  }
  // The scheduler passes each job on to the printer when it can.
  std::vector<std::filesystem::path> jobs;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((jobs = printer.Jobs()).size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(jobs.size(), 2u) << printer.Logs();
  const auto pages = Rasterise(jobs[0]);
  ASSERT_EQ(pages.size(), 1u);
  ExpectInkAsPreviewDraws(pages[0], fixtures::MirelaStream("12", ""), kMirelaColumns);

  // The user's options for an instance of the queue go with the job.
  ASSERT_EQ(cupsd.Run("lpoptions -p Everywhere/two -o copies=2", &output), 0) << output;
  const ProgramRun two = RunProgram("BOXFRAME", "", "cups-pdf:Everywhere/two", dir, kFontMap,
                                    cupsd.ClientEnvironment());
  ASSERT_EQ(two.status, 0) << two.err;
  const std::string request = "request id is Everywhere-";
  const size_t at = two.err.find(request);
  ASSERT_NE(at, std::string::npos) << two.err;
  const std::string job = std::to_string(std::atoi(two.err.c_str() + at + request.size()));
  cupsd.Run(
      "ipptool -tv ipp://" + cupsd.tcp_address() + "/jobs/" + job + " get-job-attributes.test",
      &output);
  EXPECT_NE(output.find("copies (integer) = 2"), std::string::npos) << output;
  EXPECT_NE(output.find("document-format (mimeMediaType) = application/pdf"), std::string::npos)
      << output;

  // A queue that is not there, and raw PCL to a queue that would drop it, are refused before
  // the dialogue.
  const ProgramRun missing =
      RunProgram("BOXFRAME", "", "cups-pdf:Nowhere", dir, kFontMap, cupsd.ClientEnvironment());
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "BOXFRAME: TALVEN_PRINTER=cups-pdf:Nowhere: there is no such queue\n");
  const ProgramRun raw =
      RunProgram("BOXFRAME", "", "cups:Everywhere", dir, kFontMap, cupsd.ClientEnvironment());
  EXPECT_EQ(raw.status, 2);
  EXPECT_NE(raw.err.find("BOXFRAME: TALVEN_PRINTER=cups:Everywhere: the queue Everywhere is for a "
                         "driverless printer"),
            std::string::npos)
      << raw.err;
  EXPECT_NE(raw.err.find("use cups-pdf:Everywhere"), std::string::npos) << raw.err;
}

// ---- talven-printers ----

TEST(DnsSdNameTest, AServiceNameGoesIntoAUriAndBack) {
  const struct {
    const char* name;
    const char* written;
  } cases[] = {
      {"TalvenTest", "TalvenTest"},
      {"PDF Printer", "PDF%20Printer"},
      {"Büro 2/3 (A%)", "B%C3%BCro%202%2F3%20%28A%25%29"},
      {"a-b_c.d~e", "a-b_c.d~e"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeServiceName(c.name), c.written);
    std::string name;
    ASSERT_TRUE(UnescapeServiceName(c.written, &name)) << c.written;
    EXPECT_EQ(name, c.name);
  }
  std::string name;
  for (const char* bad : {"PDF%2", "PDF%", "PDF%G0"}) {
    EXPECT_FALSE(UnescapeServiceName(bad, &name)) << bad;
  }
}

TEST_F(DriverlessTest, TheListOfPrintersGivesEachOnesSettingAndWhetherItTakesPcl) {
  if (!testing::HaveCupsScheduler()) GTEST_SKIP() << "no CUPS scheduler installed";
  // A printer of PDF only, and beside it one of PCL only, which libcups's own search of the
  // network leaves out.
  testing::DriverlessPrinter printer("application/pdf", /*print_seconds=*/0);
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  std::string pcl_uri;
  const auto pcl_jobs = printer.AddPrinter("Talven PCL", "application/vnd.hp-PCL", &pcl_uri);
  ASSERT_FALSE(pcl_jobs.empty()) << printer.Logs();
  testing::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.started()) << cupsd.error();
  std::string output;
  ASSERT_TRUE(cupsd.AddRawQueue("RawDJ", "socket://127.0.0.1:9", &output)) << output;
  ASSERT_EQ(cupsd.Run("lpadmin -p Everywhere -E -v '" + printer.uri() + "' -m everywhere", &output),
            0)
      << output;
  ASSERT_EQ(cupsd.Run("lpadmin -d RawDJ", &output), 0) << output;
  ScopedTempDir dir;
  const testing::ExecutableRun run =
      testing::RunWithPrinter("talven-printers --wait 3", "", "", dir, cupsd.ClientEnvironment());
  ASSERT_EQ(run.status, 0) << run.err;
  // The columns line up under their heading.
  const std::string heading = run.out.substr(0, run.out.find('\n'));
  EXPECT_EQ(heading.find("TALVEN_PRINTER "), 0u) << run.out;
  EXPECT_EQ(heading.find("PCL  PRINTER"),
            run.out.find("yes  CUPS queue RawDJ") - run.out.find("\ncups:RawDJ") - 1)
      << run.out;
  for (const char* line :
       {"\ncups:RawDJ  ", "  yes  CUPS queue RawDJ (raw: the bytes go unchanged), the default",
        "\ncups-pdf:Everywhere  ", "  no   CUPS queue Everywhere (",
        "\nipps://TalvenTest._ipps._tcp.local/  ", "  no   network printer TalvenTest (",
        "\nipps://Talven%20PCL._ipps._tcp.local/  ", "  yes  network printer Talven PCL ("}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  // The values it lists print there: the PCL printer gets the program's bytes unchanged.
  const ProgramRun job = RunProgram("VELDRA3", "12\n", "ipps://TalvenTest._ipps._tcp.local/", dir,
                                    kFontMap, {"XDG_STATE_HOME=" + dir.path().string()});
  EXPECT_EQ(job.status, 0) << job.err;
  EXPECT_EQ(printer.Jobs().size(), 1u);
  // With a scheduler at hand, which libcups would ask to make a queue for the service.
  testing::Environment with_scheduler = cupsd.ClientEnvironment();
  with_scheduler.push_back("XDG_STATE_HOME=" + dir.path().string());
  const ProgramRun pcl_job = RunProgram("VELDRA3", "12\n", "ipps://Talven%20PCL._ipps._tcp.local/",
                                        dir, kFontMap, with_scheduler);
  EXPECT_EQ(pcl_job.status, 0) << pcl_job.err;
  EXPECT_LT(pcl_job.seconds, 30) << "a scheduler's queue for the printer was waited for";
  const ProgramRun to_file = RunProgram("VELDRA3", "12\n", "./veldra3.pcl", dir);
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  std::vector<std::filesystem::path> received;
  for (const auto& entry : std::filesystem::directory_iterator(pcl_jobs)) {
    if (entry.path().extension() != ".prn") received.push_back(entry.path());
  }
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(ReadAll(received[0]) == dir.ReadFile("veldra3.pcl"));

  // Without a scheduler, the network alone, and the scheduler named.
  cupsd.Stop();
  const testing::ExecutableRun alone =
      testing::RunWithPrinter("talven-printers --wait 2", "", "", dir, cupsd.ClientEnvironment());
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_NE(alone.err.find("talven-printers: the CUPS scheduler at " + cupsd.socket_path() +
                           " cannot be reached: no queues listed"),
            std::string::npos)
      << alone.err;
  EXPECT_NE(alone.out.find("\nipps://TalvenTest._ipps._tcp.local/"), std::string::npos)
      << alone.out;
  EXPECT_EQ(alone.out.find("cups:"), std::string::npos) << alone.out;
}

}  // namespace
}  // namespace talven::printers

int main(int argc, char** argv) {
  talven::testing::EnterPrivateNetwork(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  talven::render::ReleaseFontCaches();
  return status;
}
