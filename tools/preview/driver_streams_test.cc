// Streams of real DeskJet drivers, made in the test from a page that the preview itself draws:
// Ghostscript's DeskJet devices and CUPS's rastertohp print the page's PDF at 300 dpi, and the
// preview's picture of each stream must hold the same ink as pdftoppm's picture of the PDF,
// after the constant shift that the driver's margins put in.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/cairo_canvas.h"
#include "render/page_output.h"
#include "render/pcl_interpreter.h"
#include "testing/fixture_streams.h"
#include "tools/preview/run_preview.h"

extern char** environ;

namespace talven::preview {
namespace {

using namespace talven::render;  // the renderer whose pictures these tests check

namespace fs = std::filesystem;

/// Whether an executable of that name is on the PATH (or is that path).
bool Found(const std::string& tool) {
  if (tool.find('/') != std::string::npos) return access(tool.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

/// Runs `argv` with standard output into `out` (and standard error into `out`.err), with
/// extra `env` entries; returns the exit status, or -1 when it could not start.
int RunTool(const std::vector<std::string>& argv, const std::string& out,
            const std::vector<std::string>& env = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string err = out + ".err";
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment(env);
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// An ink map: true where a pixel is darker than mid grey.
struct Ink {
  int width = 0;
  int height = 0;
  std::vector<bool> set;
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && set[static_cast<size_t>(y) * width + x];
  }
};

Ink InkOf(const render::PixelPage& page) {
  Ink ink{page.width, page.height, {}};
  for (const uint8_t g : page.grey) ink.set.push_back(g < 128);
  return ink;
}

/// A binary PGM file as pdftoppm -gray writes it.
Ink ReadPgm(const std::string& path) {
  std::istringstream in(ReadFile(path));
  std::string magic;
  int max = 0;
  Ink ink;
  in >> magic >> ink.width >> ink.height >> max;
  in.get();
  if (magic != "P5" || max != 255) return {};
  const std::string pixels(std::istreambuf_iterator<char>(in), {});
  if (pixels.size() < static_cast<size_t>(ink.width) * ink.height) return {};
  for (size_t i = 0; i < static_cast<size_t>(ink.width) * ink.height; ++i) {
    ink.set.push_back(static_cast<uint8_t>(pixels[i]) < 128);
  }
  return ink;
}

/// Every pixel within `radius` dots (in x and in y) of ink.
Ink Grown(const Ink& ink, int radius) {
  Ink rows = ink;
  Ink out = ink;
  for (int y = 0; y < ink.height; ++y) {
    for (int x = 0; x < ink.width; ++x) {
      bool any = false;
      for (int d = -radius; d <= radius && !any; ++d) any = ink.At(x + d, y);
      rows.set[static_cast<size_t>(y) * ink.width + x] = any;
    }
  }
  for (int y = 0; y < ink.height; ++y) {
    for (int x = 0; x < ink.width; ++x) {
      bool any = false;
      for (int d = -radius; d <= radius && !any; ++d) any = rows.At(x, y + d);
      out.set[static_cast<size_t>(y) * ink.width + x] = any;
    }
  }
  return out;
}

struct Agreement {
  double drawing_found = 0;  ///< share of the drawing's ink with drawn ink near it
  double drawn_on = 0;       ///< share of the drawn ink near the drawing's ink
  int dx = 0;
  int dy = 0;
};

struct Point {
  int x;
  int y;
};

std::vector<Point> InkPoints(const Ink& ink) {
  std::vector<Point> points;
  for (int y = 0; y < ink.height; ++y) {
    for (int x = 0; x < ink.width; ++x) {
      if (ink.At(x, y)) points.push_back({x, y});
    }
  }
  return points;
}

/// The offset d that best lays profile `b` on profile `a` (a[i] against b[i - d]).
int BestOffset(const std::vector<long>& a, const std::vector<long>& b, int reach) {
  int best = 0;
  double best_sum = -1;
  for (int d = -reach; d <= reach; ++d) {
    double sum = 0;
    for (int i = 0; i < static_cast<int>(a.size()); ++i) {
      const int j = i - d;
      if (j >= 0 && j < static_cast<int>(b.size())) sum += double(a[i]) * double(b[j]);
    }
    if (sum > best_sum) {
      best_sum = sum;
      best = d;
    }
  }
  return best;
}

/// Ink per row (`rows`) or per column.
std::vector<long> Profile(const std::vector<Point>& points, int size, bool rows) {
  std::vector<long> profile(static_cast<size_t>(size));
  for (const Point& p : points) ++profile[static_cast<size_t>(rows ? p.y : p.x)];
  return profile;
}

/// Counts for one shift: drawn pixel (x, y) stands for drawing pixel (x + dx, y + dy).
Agreement Compare(const std::vector<Point>& drawing, const Ink& drawing_near,
                  const std::vector<Point>& drawn, const Ink& drawn_near, int dx, int dy) {
  long found = 0, on = 0;
  for (const Point& p : drawing) found += drawn_near.At(p.x - dx, p.y - dy);
  for (const Point& p : drawn) on += drawing_near.At(p.x + dx, p.y + dy);
  return {drawing.empty() ? 0 : double(found) / drawing.size(),
          drawn.empty() ? 0 : double(on) / drawn.size(), dx, dy};
}

/// The agreement at the best shift: the shift that lays the ink's row and column profiles on
/// each other (drivers move the page by their margins, up to half an inch), then the best one
/// a few dots around it.
Agreement BestAgreement(const Ink& drawing, const Ink& drawn) {
  constexpr int kReach = 150;
  const std::vector<Point> a = InkPoints(drawing);
  const std::vector<Point> b = InkPoints(drawn);
  const int dy0 =
      BestOffset(Profile(a, drawing.height, true), Profile(b, drawn.height, true), kReach);
  const int dx0 =
      BestOffset(Profile(a, drawing.width, false), Profile(b, drawn.width, false), kReach);
  const Ink drawing_near = Grown(drawing, 2);
  const Ink drawn_near = Grown(drawn, 2);
  Agreement best;
  for (int dy = dy0 - 2; dy <= dy0 + 2; ++dy) {
    for (int dx = dx0 - 2; dx <= dx0 + 2; ++dx) {
      const Agreement here = Compare(a, drawing_near, b, drawn_near, dx, dy);
      if (here.drawing_found + here.drawn_on > best.drawing_found + best.drawn_on) best = here;
    }
  }
  return best;
}

const char kFontMap[] = "12 proportional 14 0 DejaVu Sans\n";

/// The dot ruler's page as the preview draws it, as a PDF file and as pdftoppm's picture.
class DriverStreamsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char name[] = "/tmp/talven-drivers-XXXXXX";
    if (mkdtemp(name) == nullptr) {
      setup_error_ = "cannot make a temporary directory";
      return;
    }
    dir_ = new fs::path(name);
    std::ofstream(*dir_ / "RULER.PRN", std::ios::binary) << render::testing::MirelaStream("12", "");
    std::ofstream(*dir_ / "fonts.map") << kFontMap;
    PreviewOptions options;
    options.input = (*dir_ / "RULER.PRN").string();
    options.output = Path("ruler.pdf");
    options.fonts = (*dir_ / "fonts.map").string();
    std::ostringstream log;
    if (RunPreview(options, log) != 0) {
      setup_error_ = "the ruler's PDF: " + log.str();
      return;
    }
    if (!Found("pdftoppm")) return;  // the tests skip
    if (RunTool({"pdftoppm", "-r", "300", "-gray", "-singlefile", Path("ruler.pdf"), Path("ruler")},
                Path("pdftoppm.log")) != 0) {
      setup_error_ = "pdftoppm: " + ReadFile(Path("pdftoppm.log.err"));
      return;
    }
    drawing_ = new Ink(ReadPgm(Path("ruler.pgm")));
    if (drawing_->set.empty()) setup_error_ = "pdftoppm's picture is not a grey PGM";
  }
  static void TearDownTestSuite() {
    if (dir_ != nullptr) fs::remove_all(*dir_);
    delete dir_;
    delete drawing_;
    dir_ = nullptr;
    drawing_ = nullptr;
  }
  static std::string Path(const std::string& name) { return (*dir_ / name).string(); }

  /// Draws the driver's stream in memory, checks one page and its ink against the drawing.
  static void ExpectDrawnAsPrinted(const std::string& stream_path) {
    const std::string stream = ReadFile(stream_path);
    ASSERT_FALSE(stream.empty()) << ReadFile(stream_path + ".err");
    render::MemoryPages output;
    const auto start = std::chrono::steady_clock::now();
    {
      render::CairoCanvas canvas(output, false);
      render::PclInterpreter interpreter(canvas, kLetter, {});
      interpreter.Run(stream);
      EXPECT_EQ(interpreter.Notes(), std::vector<std::string>{});
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ::testing::Test::RecordProperty("milliseconds", static_cast<int>(ms));
    ASSERT_EQ(output.pages().size(), 1u);
    const Agreement agreement = BestAgreement(*drawing_, InkOf(output.pages()[0]));
    EXPECT_GE(agreement.drawing_found, 0.90) << "shift " << agreement.dx << "," << agreement.dy;
    EXPECT_GE(agreement.drawn_on, 0.85) << "shift " << agreement.dx << "," << agreement.dy;
    std::printf(
        "%s: %.0f ms, %.1f %% of the drawing found, %.1f %% of the ink on it, shift %d,%d\n",
        fs::path(stream_path).filename().c_str(), ms, agreement.drawing_found * 100,
        agreement.drawn_on * 100, agreement.dx, agreement.dy);
  }

  void SetUp() override {
    ASSERT_EQ(setup_error_, "");
    if (drawing_ == nullptr) GTEST_SKIP() << "pdftoppm (poppler-utils) is missing";
  }

  static fs::path* dir_;
  static Ink* drawing_;
  static inline std::string setup_error_;
};

fs::path* DriverStreamsTest::dir_ = nullptr;
Ink* DriverStreamsTest::drawing_ = nullptr;

class GhostscriptDeviceTest : public DriverStreamsTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(GhostscriptDeviceTest, DrawsThePageAsPrinted) {
  if (!Found("gs")) GTEST_SKIP() << "gs (ghostscript) is missing";
  const std::string device = GetParam();
  const std::string out = Path(device + ".prn");
  ASSERT_EQ(RunTool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + device, "-r300",
                     "-sPAPERSIZE=letter", "-sOutputFile=" + out, Path("ruler.pdf")},
                    out + ".log"),
            0)
      << ReadFile(out + ".log.err");
  ExpectDrawnAsPrinted(out);
}

INSTANTIATE_TEST_SUITE_P(Devices, GhostscriptDeviceTest,
                         ::testing::Values("djet500", "deskjet", "cdj500", "cdj550", "hpdj500"));

/// Four bars of 300 x 100 pixels side by side at 300 dpi, in KCMY planes: cyan, magenta,
/// yellow and black.
std::string ColourBarsStream() {
  std::string row_planes[4];
  for (int plane = 0; plane < 4; ++plane) {
    std::string bytes(150, '\0');
    // Plane order K, C, M, Y; bar order C, M, Y, K.
    const int bar = plane == 0 ? 3 : plane - 1;
    for (int i = bar * 300 / 8; i < (bar + 1) * 300 / 8; ++i)
      bytes[static_cast<size_t>(i)] = '\xff';
    row_planes[plane] = bytes;
  }
  std::string stream =
      "\x1b"
      "E\x1b*t300R\x1b*r-4U\x1b*r1200S\x1b*p300x600Y\x1b*r1A";
  for (int row = 0; row < 100; ++row) {
    for (int plane = 0; plane < 4; ++plane) {
      stream += "\x1b*b150" + std::string(plane < 3 ? "V" : "W") + row_planes[plane];
    }
  }
  return stream + "\x1b*rB\f";
}

TEST_F(DriverStreamsTest, ColourPageKeepsItsColours) {
  if (!Found("gs")) GTEST_SKIP() << "gs (ghostscript) is missing";
  std::ofstream(Path("BARS.PRN"), std::ios::binary) << ColourBarsStream();
  PreviewOptions options;
  options.input = Path("BARS.PRN");
  options.output = Path("bars.pdf");
  std::ostringstream log;
  ASSERT_EQ(RunPreview(options, log), 0) << log.str();
  EXPECT_EQ(log.str(), "page 1: 0 characters, 100 raster rows in colour (KCMY planes) -> " +
                           options.output + "\n");
  const std::string out = Path("bars-cdj550.prn");
  ASSERT_EQ(RunTool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=cdj550", "-r300",
                     "-sPAPERSIZE=letter", "-sOutputFile=" + out, Path("bars.pdf")},
                    out + ".log"),
            0)
      << ReadFile(out + ".log.err");
  options.input = out;
  options.output = Path("bars.png");
  log.str("");
  ASSERT_EQ(RunPreview(options, log), 0) << log.str();
  EXPECT_NE(log.str().find("raster rows in colour (KCMY planes) -> " + options.output + "\n"),
            std::string::npos)
      << log.str();

  cairo_surface_t* png = cairo_image_surface_create_from_png(options.output.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_format(png), CAIRO_FORMAT_RGB24);
  std::map<uint32_t, int> counts;
  const unsigned char* data = cairo_image_surface_get_data(png);
  for (int y = 0; y < cairo_image_surface_get_height(png); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        data + static_cast<size_t>(y) * cairo_image_surface_get_stride(png));
    for (int x = 0; x < cairo_image_surface_get_width(png); ++x) ++counts[row[x] & 0xFFFFFF];
  }
  cairo_surface_destroy(png);
  for (const uint32_t colour : {0x00FFFFu, 0xFF00FFu, 0xFFFF00u, 0x000000u}) {
    EXPECT_GE(counts[colour], 300 * 100 * 9 / 10) << std::hex << colour;
  }
}

TEST_F(DriverStreamsTest, CupsRasterToHp) {
  const std::string filter = "/usr/lib/cups/filter/rastertohp";
  for (const char* tool : {"ppdc", "cupsfilter"}) {
    if (!Found(tool)) GTEST_SKIP() << tool << " (cups-ppdc, cups) is missing";
  }
  if (!Found(filter)) GTEST_SKIP() << filter << " (cups) is missing";
  if (!fs::exists("/usr/share/cups/drv/sample.drv")) {
    GTEST_SKIP() << "/usr/share/cups/drv/sample.drv (cups-ppdc) is missing";
  }
  ASSERT_EQ(
      RunTool({"ppdc", "-d", Path("ppd"), "/usr/share/cups/drv/sample.drv"}, Path("ppdc.log")), 0)
      << ReadFile(Path("ppdc.log.err"));
  const std::string ppd = Path("ppd/deskjet.ppd");
  ASSERT_EQ(RunTool({"cupsfilter", "-p", ppd, "-m", "application/vnd.cups-raster", "-o",
                     "Resolution=300dpi", Path("ruler.pdf")},
                    Path("ruler.ras")),
            0)
      << ReadFile(Path("ruler.ras.err"));
  ASSERT_EQ(RunTool({filter, "1", "user", "ruler", "1", "", Path("ruler.ras")}, Path("cups.prn"),
                    {"PPD=" + ppd}),
            0)
      << ReadFile(Path("cups.prn.err"));
  ExpectDrawnAsPrinted(Path("cups.prn"));
}

}  // namespace
}  // namespace talven::preview
