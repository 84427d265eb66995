// The printers that draw pages: pdf:FILE, ipp:// printers (a real ippeveprinter in private
// namespaces) and their parts. Every printed page is checked against the preview's own drawing
// of the same stream.
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/printers/ipp_target.h"
#include "platform/printers/pwg_raster.h"
#include "platform/printers/render_settings.h"
#include "render/release_font_caches.h"
#include "testing/driverless_printer.h"
#include "testing/fixture_streams.h"
#include "testing/loopback_listener.h"
#include "testing/page_probes.h"
#include "testing/private_cupsd.h"
#include "testing/program_harness.h"

namespace talven::printers {
namespace {

namespace fixtures = render::testing;
using render::PixelPage;
using testing::ScopedTempDir;

const std::string kFontMap = TALVEN_SOURCE_DIR "/data/fonts.map";

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ProgramRun {
  int status;
  std::string err;
  double seconds;
  std::string out;
};

/// Runs a built program in `dir` with `input` on standard input and TALVEN_PRINTER=`printer`,
/// drawing soft fonts with the shipped example map; `settings` are set in its environment
/// besides, and `wrapper` is a command that runs it.
ProgramRun RunProgram(const std::string& program, const std::string& input,
                      const std::string& printer, const ScopedTempDir& dir,
                      const std::string& fonts = kFontMap,
                      const testing::Environment& settings = {},
                      const std::vector<std::string>& wrapper = {}) {
  testing::Launch launch{.program = program, .directory = dir.path(), .environment = settings};
  launch.environment.insert(
      launch.environment.end(),
      {"TALVEN_PRINTER=" + printer, "TALVEN_FONTS=" + fonts, "TALVEN_DRIVE_B=."});
  launch.wrapper = wrapper;
  const testing::ExecutableRun run = testing::RunProgram(launch, input);
  return {run.status, run.err, run.seconds, run.out};
}

/// The pages of a PDF file as pdftoppm draws them in grey at 300 dpi.
std::vector<PixelPage> Rasterise(const std::filesystem::path& pdf) {
  const std::string out = pdf.string() + ".pgm";
  const std::string command =
      "pdftoppm -r 300 -gray -singlefile '" + pdf.string() + "' > '" + out + "'";
  if (std::system(command.c_str()) != 0) return {};
  const std::string pgm = ReadAll(out);
  PixelPage page;
  int maximum = 0;
  int offset = 0;
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &page.width, &page.height, &maximum, &offset) !=
      3) {
    return {};
  }
  const size_t size = static_cast<size_t>(page.width) * page.height;
  if (pgm.size() < offset + 1 + size) return {};
  page.grey.assign(pgm.begin() + offset + 1, pgm.begin() + offset + 1 + size);
  return {page};
}

/// The pages of a PWG raster document, read back with libcups, with their headers.
std::vector<PixelPage> DecodeRaster(const std::string& document,
                                    std::vector<cups_page_header2_t>* headers) {
  char name[] = "/tmp/talven-raster-XXXXXX";
  const int fd = mkstemp(name);
  unlink(name);
  if (write(fd, document.data(), document.size()) != static_cast<ssize_t>(document.size())) {
    return {};
  }
  lseek(fd, 0, SEEK_SET);
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
  std::vector<PixelPage> pages;
  cups_page_header2_t header;
  while (raster != nullptr && cupsRasterReadHeader2(raster, &header)) {
    headers->push_back(header);
    PixelPage page;
    page.width = static_cast<int>(header.cupsWidth);
    page.height = static_cast<int>(header.cupsHeight);
    page.grey.resize(static_cast<size_t>(page.width) * page.height);
    std::vector<unsigned char> line(header.cupsBytesPerLine);
    for (int y = 0; y < page.height; ++y) {
      if (cupsRasterReadPixels(raster, line.data(), header.cupsBytesPerLine) == 0) return {};
      for (int x = 0; x < page.width; ++x) {
        const bool one_bit = header.cupsBitsPerPixel == 1;
        const bool ink = one_bit ? (line[x / 8] & (0x80 >> (x % 8))) != 0 : line[x] < 128;
        page.grey[static_cast<size_t>(y) * page.width + x] = ink ? 0 : 255;
      }
    }
    pages.push_back(std::move(page));
  }
  if (raster != nullptr) cupsRasterClose(raster);
  close(fd);
  return pages;
}

/// Where a page's ink lies against the preview's drawing of `stream`: the same bounding box
/// and the same runs of ink down `columns`, within a dot. Pages at `dpi` are compared scaled.
void ExpectInkAsPreviewDraws(const PixelPage& page, const std::string& stream,
                             const std::vector<int>& columns, int dpi = 300) {
  const std::vector<PixelPage> preview = fixtures::RenderPages(stream);
  ASSERT_EQ(preview.size(), 1u);
  const double scale = dpi / 300.0;
  const double near = 1.5 / scale;  // a pixel and a half
  ASSERT_EQ(page.width, static_cast<int>(preview[0].width * scale));
  ASSERT_EQ(page.height, static_cast<int>(preview[0].height * scale));
  const auto box = fixtures::InkBox(page, 0, 0, page.width, page.height);
  const auto expected = fixtures::InkBox(preview[0], 0, 0, preview[0].width, preview[0].height);
  ASSERT_FALSE(box.empty());
  EXPECT_NEAR(box.left / scale, expected.left, near);
  EXPECT_NEAR(box.right / scale, expected.right, near);
  EXPECT_NEAR(box.top / scale, expected.top, near);
  EXPECT_NEAR(box.bottom / scale, expected.bottom, near);
  for (const int x : columns) {
    const auto runs = fixtures::InkRunsDown(page, static_cast<int>(x * scale), 0, page.height);
    const auto want = fixtures::InkRunsDown(preview[0], x, 0, preview[0].height);
    ASSERT_EQ(runs.size(), want.size()) << "column " << x;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_NEAR(runs[i] / scale, want[i], near) << "column " << x << ", run " << i;
    }
  }
}

constexpr int kLeftEdge = 75;  // the logical page on letter paper
const std::vector<int> kMirelaColumns = {kLeftEdge + 15, kLeftEdge + 45};
const std::vector<int> kFrameColumns = {kLeftEdge + 20, kLeftEdge + 500, kLeftEdge + 33 * 30 + 5};

// ---- Parts ----

TEST(IppAddressTest, Forms) {
  struct Case {
    const char* target;
    bool tls;
    const char* host;
    int port;
    const char* uri;
  };
  const Case cases[] = {
      {"ipp://printer.local/ipp/print", false, "printer.local", 631,
       "ipp://printer.local:631/ipp/print"},
      {"ipps://10.0.0.5:8443/ipp/print/2", true, "10.0.0.5", 8443,
       "ipps://10.0.0.5:8443/ipp/print/2"},
      {"ipp://[::1]:8000/x", false, "::1", 8000, "ipp://[::1]:8000/x"},
      {"ipp://deskjet", false, "deskjet", 631, "ipp://deskjet:631/ipp/print"},
  };
  for (const Case& c : cases) {
    IppAddress address;
    std::string error;
    ASSERT_TRUE(ParseIppAddress(c.target, &address, &error)) << c.target << ": " << error;
    EXPECT_EQ(address.tls, c.tls) << c.target;
    EXPECT_EQ(address.host, c.host) << c.target;
    EXPECT_EQ(address.port, c.port) << c.target;
    EXPECT_EQ(address.uri, c.uri) << c.target;
  }
  for (const char* bad : {"ipp://", "ipp://:631/x", "ipp://h:0/x", "ipp://h:70000/x", "ipp://h:/x",
                          "ipp://[::1/x", "ipp://h/a b", "ipp://h/x?y", "ipp://h:12a/x"}) {
    IppAddress address;
    std::string error;
    EXPECT_FALSE(ParseIppAddress(bad, &address, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(JobFormatTest, ThePrintersLanguageFirstThenPdfThenRaster) {
  struct Case {
    std::vector<std::string> formats;
    std::vector<int> dpi;
    std::vector<std::string> types;
    bool render;
    const char* mime;  // null: refused
    int chosen_dpi;
    PwgType type;
  };
  const std::vector<std::string> all = {kPclFormat, kPdfFormat, kPwgFormat};
  const Case cases[] = {
      {all, {300}, {"black_1"}, false, kPclFormat, 0, PwgType::kBlack1},
      {all, {300}, {"black_1"}, true, kPdfFormat, 0, PwgType::kBlack1},
      {{kPwgFormat},
       {150, 600, 300},
       {"sgray_8", "black_1"},
       false,
       kPwgFormat,
       300,
       PwgType::kBlack1},
      {{kPwgFormat}, {150, 200}, {"sgray_8"}, false, kPwgFormat, 200, PwgType::kGrey8},
      {{kPwgFormat}, {600, 1200}, {"sgray_8"}, false, kPwgFormat, 600, PwgType::kGrey8},
      {{kPwgFormat}, {1200}, {"sgray_8"}, false, nullptr, 0, PwgType::kGrey8},
      {{kPwgFormat}, {300}, {"srgb_8"}, false, nullptr, 0, PwgType::kGrey8},
      {{"image/urf", "application/octet-stream"}, {}, {}, false, nullptr, 0, PwgType::kGrey8},
  };
  for (const Case& c : cases) {
    PrinterFacts facts;
    facts.formats = c.formats;
    facts.raster_dpi = c.dpi;
    facts.raster_types = c.types;
    JobFormat format;
    std::string why;
    const bool chosen = ChooseJobFormat(facts, c.render, &format, &why);
    ASSERT_EQ(chosen, c.mime != nullptr) << why;
    if (!chosen) {
      EXPECT_NE(why.find("takes"), std::string::npos) << why;
      continue;
    }
    EXPECT_EQ(format.mime, c.mime);
    if (format.mime == kPwgFormat) {
      EXPECT_EQ(format.dpi, c.chosen_dpi);
      EXPECT_EQ(format.raster_type, c.type);
    }
  }
}

TEST(PwgRasterTest, HandMadeLines) {
  // A 1-bit page 24 pixels wide: three equal lines (ink in the first byte only), then a line
  // of three different bytes, then a line of one ink byte between two blank ones.
  PixelPage page;
  page.width = 24;
  page.height = 5;
  page.grey.assign(24 * 5, 255);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 8; ++x) page.grey[y * 24 + x] = 0;
  }
  page.grey[3 * 24 + 0] = 0;   // 0x80
  page.grey[3 * 24 + 15] = 0;  // 0x01
  page.grey[3 * 24 + 16] = 0;  // 0x80, then 0x80 0x01 0x80: all differ from their next
  for (int x = 8; x < 16; ++x) page.grey[4 * 24 + x] = 0;
  const std::string raster = EncodePwgRaster({page}, 300, PwgType::kBlack1, "na_letter_8.5x11in");
  ASSERT_EQ(raster.substr(0, 4), "RaS2");
  const std::string lines = raster.substr(4 + 1796);
  const std::string expected = {
      '\x02', '\x00', '\xFF', '\x01', '\x00',  // 3 lines: FF once, then 00 twice
      '\x00', '\xFE', '\x80', '\x01', '\x80',  // 1 line: three literal bytes
      '\x00', '\xFE', '\x00', '\xFF', '\x00',  // 1 line: 00, FF, 00 literally
  };
  EXPECT_EQ(lines, expected);
}

TEST(PwgRasterTest, PagesReadBackWithLibcups) {
  // The ruler page in both kinds and at two resolutions, and two pages in one document.
  const std::string stream = fixtures::MirelaStream("12", "");
  for (const auto& [type, dpi] :
       {std::pair{PwgType::kBlack1, 300}, std::pair{PwgType::kGrey8, 150}}) {
    render::RenderSummary summary;
    auto pages = render::RenderGrey(stream, render::kLetter,
                                    {{12, {true, 10, 14, 0, "DejaVu Sans"}}}, dpi, &summary);
    pages.push_back(pages[0]);
    std::vector<cups_page_header2_t> headers;
    const auto read =
        DecodeRaster(EncodePwgRaster(pages, dpi, type, "na_letter_8.5x11in"), &headers);
    ASSERT_EQ(read.size(), 2u);
    for (const auto& header : headers) {
      EXPECT_EQ(header.HWResolution[0], static_cast<unsigned>(dpi));
      EXPECT_EQ(header.PageSize[0], 612u);
      EXPECT_EQ(header.PageSize[1], 792u);
      EXPECT_EQ(header.cupsBitsPerPixel, type == PwgType::kBlack1 ? 1u : 8u);
      EXPECT_EQ(header.cupsColorSpace, type == PwgType::kBlack1 ? CUPS_CSPACE_K : CUPS_CSPACE_SW);
      EXPECT_STREQ(header.cupsPageSizeName, "na_letter_8.5x11in");
      EXPECT_EQ(header.cupsInteger[0], 2u);  // the total page count
    }
    ExpectInkAsPreviewDraws(read[1], stream, kMirelaColumns, dpi);
  }
}

TEST(FontSettingsTest, WhereTheMapComesFrom) {
  ScopedTempDir dir;
  dir.WriteFile("good.map", "7 proportional 24 3 DejaVu Serif\n");
  dir.WriteFile("bad.map", "7 proportional\n");
  std::filesystem::create_directories(dir.path() / "xdg/talven");
  dir.WriteFile("xdg/talven/fonts.map", "9 fixed 10 12\n");
  std::filesystem::create_directories(dir.path() / "home/.config/talven");
  dir.WriteFile("home/.config/talven/fonts.map", "11 fixed 10 12\n");
  const std::string d = dir.path().string();
  struct Case {
    std::string fonts, xdg, home;
    int id;  // the font the map holds; 0: no map; -1: an error
  };
  const Case cases[] = {
      {d + "/good.map", d + "/xdg", d + "/home", 7},
      {"", d + "/xdg", d + "/home", 9},
      {"", "", d + "/home", 11},
      {"", "relative/xdg", d + "/home", 11},
      {"", d + "/nothing", d + "/home", 0},
      {d + "/missing.map", "", "", -1},
      {d + "/bad.map", "", "", -1},
      {d, "", "", -1},
  };
  for (const Case& c : cases) {
    RenderSettings settings;
    std::string error;
    const bool loaded =
        LoadRenderSettings(c.fonts.c_str(), c.xdg.c_str(), c.home.c_str(), &settings, &error);
    ASSERT_EQ(loaded, c.id >= 0) << c.fonts << " " << c.xdg << ": " << error;
    if (c.id > 0) {
      EXPECT_EQ(settings.fonts.count(c.id), 1u) << c.fonts << " " << c.xdg;
    } else if (c.id == 0) {
      EXPECT_TRUE(settings.fonts_file.empty());
    } else {
      EXPECT_NE(error.find("font map"), std::string::npos) << error;
    }
  }
}

TEST(FontSettingsTest, TheShippedMapIsValid) {
  RenderSettings settings;
  std::string error;
  ASSERT_TRUE(LoadRenderSettings(kFontMap.c_str(), "", "", &settings, &error)) << error;
  EXPECT_EQ(settings.fonts.at(5).points, 30);
  EXPECT_EQ(settings.fonts.at(6).points, 24);
  EXPECT_EQ(settings.fonts.at(8).points, 6);
}

// ---- pdf:FILE ----

TEST(PdfFileTest, TheRulerAsThePreviewDrawsIt) {
  ScopedTempDir dir;
  const ProgramRun run = RunProgram("MIRELA", "12\n\n", "pdf:ruler.pdf", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // the shipped map knows fonts 12 and 0
  const auto pages = Rasterise(dir.path() / "ruler.pdf");
  ASSERT_EQ(pages.size(), 1u);
  ExpectInkAsPreviewDraws(pages[0], fixtures::MirelaStream("12", "0"), kMirelaColumns);
  EXPECT_EQ(fixtures::InkRunsDown(pages[0], kLeftEdge + 15, 0, pages[0].height).size(), 291u);
}

TEST(PdfFileTest, ReplacedOnlyWhenComplete) {
  ScopedTempDir dir;
  dir.WriteFile("kept.pdf", "old");
  chmod((dir.path() / "kept.pdf").c_str(), 0640);
  std::filesystem::create_symlink("kept.pdf", dir.path() / "link.pdf");

  // Nothing on paper: the file stays and the run says so.
  ProgramRun run = RunProgram("FONTPICK", "5\n", "pdf:link.pdf", dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("no page"), std::string::npos) << run.err;
  EXPECT_EQ(dir.ReadFile("kept.pdf"), "old");

  // A frame through the link: the file it points to is replaced and keeps its mode; no
  // temporary is left.
  run = RunProgram("BOXFRAME", "", "pdf:link.pdf", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.pdf"));
  EXPECT_EQ(dir.ReadFile("kept.pdf").substr(0, 5), "%PDF-");
  struct stat st;
  ASSERT_EQ(stat((dir.path() / "kept.pdf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  const auto pages = Rasterise(dir.path() / "kept.pdf");
  ASSERT_EQ(pages.size(), 1u);
  ExpectInkAsPreviewDraws(pages[0], fixtures::BoxframeStream(), kFrameColumns);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST(PdfFileTest, AFolderThatCannotTakeItIsAnIoErrorAtTheFirstStatement) {
  ScopedTempDir dir;
  const ProgramRun run = RunProgram("BOXFRAME", "", "pdf:no/such/folder/frame.pdf", dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write in no/such/folder"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing was printed"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Error 57"), std::string::npos) << run.out;
}

TEST(PdfFileTest, AProgramWithoutItsDrawingModuleSaysSoAtTheFirstStatement) {
  // A program copied away from the suite's folders finds no ../lib/talven/talven_render.so.
  ScopedTempDir dir;
  std::filesystem::create_directories(dir.path() / "bin");
  std::filesystem::copy_file(TALVEN_BIN_DIR "/BOXFRAME", dir.path() / "bin/BOXFRAME");
  const testing::ExecutableRun run =
      testing::RunProgram({.program = (dir.path() / "bin/BOXFRAME").string(),
                           .directory = dir.path(),
                           .environment = {"TALVEN_PRINTER=pdf:frame.pdf"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error 57"), std::string::npos);
  EXPECT_NE(run.err.find("pdf:frame.pdf: the drawing module could not be loaded"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(dir.ReadFile("frame.pdf"), "<missing>");
}

TEST(PdfFileTest, UnknownFontsAndABadMapAreNamed) {
  ScopedTempDir dir;
  dir.WriteFile("empty.map", "# no fonts\n");
  ProgramRun run =
      RunProgram("MIRELA", "14\n3\n", "pdf:ruler.pdf", dir, (dir.path() / "empty.map").string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(
      run.err.find("font ID 14 is not in the font map " + (dir.path() / "empty.map").string()),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("font ID 3 is not"), std::string::npos) << run.err;

  dir.WriteFile("bad.map", "12 sideways 10\n");
  run = RunProgram("MIRELA", "12\n\n", "pdf:ruler2.pdf", dir, (dir.path() / "bad.map").string());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("line 1"), std::string::npos) << run.err;
  EXPECT_EQ(dir.ReadFile("ruler2.pdf"), "<missing>");
}

// ---- ipp:// against a real driverless printer ----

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
    const ProgramRun run =
        RunProgram("MIRELA", "12\n\n", uri, dir, kFontMap, {"HOME=" + dir.path().string()});
    ASSERT_EQ(run.status, 0) << uri << ": " << run.err;
    EXPECT_EQ(run.err, "request id is TalvenTest-1 (1 file(s))\n");
    const auto jobs = printer.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].filename(), "1-mirela.pdf");
    const auto pages = Rasterise(jobs[0]);
    ASSERT_EQ(pages.size(), 1u);
    ExpectInkAsPreviewDraws(pages[0], fixtures::MirelaStream("12", ""), kMirelaColumns);
  }
}

TEST_F(DriverlessTest, RasterOnlyPrinterGetsTheFrameDrawn) {
  testing::DriverlessPrinter printer("image/pwg-raster");
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  const ProgramRun run = RunProgram("BOXFRAME", "", printer.uri(), dir);
  ASSERT_EQ(run.status, 0) << run.err;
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
    // A printer of its own: a driverless printer is busy for a while after each job.
    testing::DriverlessPrinter printer("application/vnd.hp-PCL,application/pdf");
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
    testing::DriverlessPrinter printer("application/pdf");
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

TEST_F(DriverlessTest, ASecondJobWaitsWhileThePrinterIsBusyWithTheFirst) {
  testing::DriverlessPrinter printer("application/pdf");
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  ProgramRun run = RunProgram("BOXFRAME", "", printer.uri(), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunProgram("MIRELO", "", printer.uri(), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("the printer is busy with another job; the job waits"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("request id is TalvenTest-2 (1 file(s))"), std::string::npos) << run.err;
  std::string names;
  for (const auto& job : printer.Jobs()) names += job.filename().string() + " ";
  EXPECT_EQ(names, "1-boxframe.pdf 2-mirelo.pdf ");
}

TEST_F(DriverlessTest, AFormatThePrinterDoesNotTakeIsRefusedAtTheFirstStatement) {
  testing::DriverlessPrinter printer("image/jpeg");
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  const ProgramRun run = RunProgram("BOXFRAME", "", printer.uri(), dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error 57"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("takes none of the formats"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("image/jpeg"), std::string::npos) << run.err;
  EXPECT_TRUE(printer.Jobs().empty());
}

TEST_F(DriverlessTest, APrinterThatAsksForAPasswordRefusesTheJobWithoutAPrompt) {
  testing::DriverlessPrinter printer("application/pdf", -1, {"-A"});
  ASSERT_TRUE(printer.ready()) << printer.Logs();
  ScopedTempDir dir;
  const ProgramRun run = RunProgram("BOXFRAME", "", printer.uri(), dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("asks for a user name and password, which these programs cannot give"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("nothing was printed and nothing was kept"), std::string::npos) << run.err;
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
  testing::StartedProgram tarrin({.program = "TARRIN",
                                  .directory = dir.path(),
                                  .environment = {"TALVEN_PRINTER=" + printer.uri(),
                                                  "TALVEN_FONTS=" + kFontMap, "TALVEN_DRIVE_B=."}});
  tarrin.Type("34\n10\n200\n");
  ASSERT_TRUE(tarrin.WaitForOutput("COMMAND NUMBERS RUN FROM 0 TO 150.")) << tarrin.out();
  tarrin.Signal(SIGINT);
  EXPECT_EQ(testing::StartedProgram::ExitStatus(tarrin.Wait()), 128 + SIGINT) << tarrin.err();
  EXPECT_NE(tarrin.err().find("request id is TalvenTest-2 (1 file(s))"), std::string::npos)
      << tarrin.err();
  const auto jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 2u) << printer.Logs();
  std::ifstream job(jobs[1], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(job), {}), "\x1b(s10H");
}

// ---- cups-pdf:QUEUE against a real scheduler whose queue leads to a driverless printer ----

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

  // A queue that is not there is named at the first statement.
  const ProgramRun missing =
      RunProgram("BOXFRAME", "", "cups-pdf:Nowhere", dir, kFontMap, cupsd.ClientEnvironment());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cups-pdf:Nowhere: there is no such queue"), std::string::npos)
      << missing.err;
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
