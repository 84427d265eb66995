#include "tools/preview/run_preview.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/posix_disk_writer.h"
#include "render/page_output.h"
#include "testing/fixture_streams.h"
#include "tools/preview/replacing_page_file.h"

namespace talven::preview {
namespace {

using namespace talven::render;  // the renderer whose pictures these tests check

namespace fs = std::filesystem;

/// A fresh temporary directory, removed with everything in it at the end of the test.
class ScopedTempDir {
 public:
  ScopedTempDir() {
    path_ = fs::temp_directory_path() /
            ("talven-preview-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScopedTempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name, const std::string& contents = "") const {
    const std::string path = (path_ / name).string();
    if (!contents.empty()) std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

std::string Head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

PreviewOptions Options(const std::string& input, const std::string& output) {
  PreviewOptions options;
  options.input = input;
  options.output = output;
  options.dpi = 50;
  return options;
}

TEST(RunPreviewTest, OnePagePngGetsTheGivenName) {
  ScopedTempDir dir;
  std::ostringstream log;
  const auto options =
      Options(dir.File("BOX.PRN", render::testing::BoxframeStream()), dir.File("box.png"));
  EXPECT_EQ(RunPreview(options, log), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BOX.PRN", "box.png"}));
  EXPECT_EQ(Head(dir.File("box.png"), 4), "\x89PNG");
  EXPECT_EQ(log.str(), "page 1: 84 characters, 0 raster rows -> " + dir.File("box.png") + "\n");
}

TEST(RunPreviewTest, SeveralPagesArePngFilesNumbered) {
  ScopedTempDir dir;
  std::ostringstream log;
  const auto options = Options(dir.File("IN.PRN", "A\fB\fC"), dir.File("out.png"));
  EXPECT_EQ(RunPreview(options, log), 0);
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"IN.PRN", "out-1.png", "out-2.png", "out-3.png"}));
  EXPECT_NE(log.str().find("page 3: 1 characters, 0 raster rows (not ejected: the stream ends "
                           "on this page) -> " +
                           dir.File("out-3.png")),
            std::string::npos)
      << log.str();
}

TEST(RunPreviewTest, PdfHoldsAllPagesAndNamesUnknownFonts) {
  ScopedTempDir dir;
  std::ostringstream log;
  const auto options = Options(dir.File("IN.PRN", "\x1b(7XA\f\x1b( 12XB\f"), dir.File("out.pdf"));
  EXPECT_EQ(RunPreview(options, log), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"IN.PRN", "out.pdf"}));
  EXPECT_EQ(Head(dir.File("out.pdf"), 5), "%PDF-");
  EXPECT_EQ(log.str(),
            "page 1: 1 characters, 0 raster rows\n"
            "page 2: 1 characters, 0 raster rows\n"
            "written to " +
                dir.File("out.pdf") +
                "\n"
                "font ID 7 is not in the font map: the font before it was kept\n"
                "font ID 12 is not in the font map: the font before it was kept\n");
}

TEST(RunPreviewTest, StreamWithoutMarksWritesNothing) {
  ScopedTempDir dir;
  std::ostringstream log;
  const auto options = Options(dir.File("IN.PRN", "\x0f\r\n"), dir.File("out.pdf"));
  EXPECT_EQ(RunPreview(options, log), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"IN.PRN"});
  EXPECT_EQ(log.str(), "no page: the stream puts nothing on paper\n");
}

TEST(RunPreviewTest, PclXlStopsBeforeDrawing) {
  ScopedTempDir dir;
  std::ostringstream log;
  const auto options = Options(
      dir.File("XL.PRN", "\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;0\r\nAAAA\f"),
      dir.File("out.png"));
  EXPECT_EQ(RunPreview(options, log), 1);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"XL.PRN"});
  EXPECT_EQ(log.str(), "talven-preview: " + options.input +
                           " is a PCL XL stream, which a DeskJet-class printer does not read: "
                           "nothing drawn\n");
}

TEST(RunPreviewTest, PageLimitStopsWithAMessage) {
  ScopedTempDir dir;
  std::ostringstream log;
  auto options = Options(dir.File("IN.PRN", "A\fB\fC\fD\f"), dir.File("out.png"));
  options.max_pages = 2;
  EXPECT_EQ(RunPreview(options, log), 1);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"IN.PRN", "out-1.png", "out-2.png"}));
  EXPECT_NE(log.str().find("talven-preview: stopped after 2 pages (--max-pages): the rest of "
                           "the stream is not drawn\n"),
            std::string::npos)
      << log.str();
}

TEST(RunPreviewTest, SummaryNamesWhatIsNotDrawn) {
  // Four rectangles are a page; job control, an HP-GL/2 block and unknown commands are named.
  ScopedTempDir dir;
  std::ostringstream log;
  const auto options =
      Options(dir.File("IN.PRN",
                       "\x1b%-12345X@PJL JOB\r\n\x1b"
                       "E\x1b%0BIN;PD;\x1b%0A\x1b&f1S\x1bz"
                       "\x1b*p0x0Y\x1b*c100a100b0P\x1b*c1P\x1b*c20g2P\x1b*c3g3P\x1b"
                       "E"),
              dir.File("out.pdf"));
  EXPECT_EQ(RunPreview(options, log), 0);
  EXPECT_EQ(log.str(), "page 1: 0 characters, 0 raster rows, 4 area fills -> " + options.output +
                           "\n"
                           "1 job-control (PJL) lines skipped\n"
                           "1 HP-GL/2 blocks skipped, not drawn\n"
                           "cross-hatch pattern 3 drawn as grey\n"
                           "not drawn: ESC &f#S ESC z\n");
}

TEST(RunPreviewTest, InterruptedRunsLeaveNoTemporaryFiles) {
  // Given a run that has set a page aside under a hidden name and is drawing the next, a signal
  // removes it.
  ScopedTempDir dir;
  std::ostringstream log;
  auto options = Options(dir.File("IN.PRN", "A\fB\fC"), dir.File("out.png"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    files::RemoveTemporariesOnStop();
    // One thread: the first page is encoded once the second ends (the second perhaps with it),
    // and written as the third begins.
    render::PngPages pages(options.output, 25, ReplacingPageFiles(), /*threads=*/1);
    const PageFrame frame{100, 100, 0, 0, 0, 0, 100, 100};
    pages.EndPage(pages.BeginPage(frame));
    pages.EndPage(pages.BeginPage(frame));
    cairo_t* third = pages.BeginPage(frame);
    if (dir.Names().size() < 2) _exit(4);  // the first page is not set aside
    pages.EndPage(third);
    raise(SIGTERM);
    _exit(3);  // not reached: the signal ends the child
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"IN.PRN"});
}

TEST(RunPreviewTest, FailuresLeaveNoFiles) {
  ScopedTempDir dir;
  std::ostringstream log;
  EXPECT_EQ(RunPreview(Options(dir.File("MISSING.PRN"), dir.File("out.pdf")), log), 1);
  EXPECT_EQ(log.str(), "talven-preview: cannot read " + dir.File("MISSING.PRN") + "\n");

  log.str("");
  auto options = Options(dir.File("IN.PRN", "A"), dir.File("out.pdf"));
  options.fonts = dir.File("fonts.map", "5 proportional 30\n6 fixed\n");
  EXPECT_EQ(RunPreview(options, log), 1);
  EXPECT_EQ(log.str(), "talven-preview: " + options.fonts +
                           " line 2: pitch must be a number of characters per inch above 0 and "
                           "up to 100\n");

  log.str("");
  options = Options(dir.File("IN.PRN"), dir.File("no-such-dir/out.png"));
  EXPECT_EQ(RunPreview(options, log), 1);
  EXPECT_NE(log.str().find("cannot write"), std::string::npos) << log.str();
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"IN.PRN", "fonts.map"}));
}

}  // namespace
}  // namespace talven::preview
