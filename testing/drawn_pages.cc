#include "testing/drawn_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "testing/page_probes.h"

namespace talven::testing {

namespace fixtures = render::testing;
using render::PixelPage;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kFontMap = TALVEN_SOURCE_DIR "/data/fonts.map";

ProgramRun RunProgram(const std::string& program, const std::string& input,
                      const std::string& printer, const ScopedTempDir& dir,
                      const std::string& fonts, const Environment& settings,
                      const std::vector<std::string>& wrapper) {
  // The paper is letter unless `settings` say otherwise, whatever the machine's /etc/papersize
  // and locale say.
  Launch launch{.program = program, .directory = dir.path(), .environment = {"PAPERSIZE=letter"}};
  launch.environment.insert(launch.environment.end(), settings.begin(), settings.end());
  launch.environment.insert(
      launch.environment.end(),
      {"TALVEN_PRINTER=" + printer, "TALVEN_FONTS=" + fonts, "TALVEN_DRIVE_B=."});
  launch.wrapper = wrapper;
  const ExecutableRun run = RunProgram(launch, input);
  return {run.status, run.err, run.seconds, run.out};
}

std::vector<PixelPage> Rasterise(const std::filesystem::path& pdf) {
  // Drawn into a file of its own, not beside the PDF: that may be a printer's spool folder,
  // whose files are its jobs.
  ScopedTempDir scratch;
  const std::string out = (scratch.path() / "page.pgm").string();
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
        // A colour pixel's ink is its red, which the suite's grey pages make equal to the rest.
        const size_t step = header.cupsBitsPerPixel / 8;
        const bool ink = one_bit ? (line[x / 8] & (0x80 >> (x % 8))) != 0 : line[x * step] < 128;
        page.grey[static_cast<size_t>(y) * page.width + x] = ink ? 0 : 255;
      }
    }
    pages.push_back(std::move(page));
  }
  if (raster != nullptr) cupsRasterClose(raster);
  close(fd);
  return pages;
}

void ExpectInkAsPreviewDraws(const PixelPage& page, const std::string& stream,
                             const std::vector<int>& columns, int dpi) {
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

}  // namespace talven::testing
