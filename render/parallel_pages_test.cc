// Pages drawn from their records on several threads, in bands or whole, against the pages
// drawn straight on one canvas.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/cairo_canvas.h"
#include "render/page_output.h"
#include "render/page_pictures.h"
#include "render/pcl_interpreter.h"
#include "render/png_writer.h"
#include "render/pwg_raster.h"
#include "render/render_to_memory.h"
#include "testing/fixture_streams.h"

namespace talven::render {
namespace {

using namespace std::string_literals;

const FontMap kFonts = {{12, {true, 10, 14, 0, "DejaVu Sans"}},
                        {5, {true, 10, 30, 3, "DejaVu Serif"}}};

/// A black raster of `rows` rows of 2400 pixels at 300 dpi, striped so that no two bands look
/// alike, starting at the cursor.
std::string StripedRaster(int rows) {
  std::string stream = "\x1b*t300R\x1b*r2400S\x1b*r1A";
  for (int y = 0; y < rows; ++y) {
    std::string row(300, '\0');
    for (size_t x = 0; x < row.size(); ++x) {
      if ((x / 20 + y / 37) % 3 == 0) row[x] = static_cast<char>((x * 7 + y * 3) & 0xFF);
    }
    stream += "\x1b*b300W" + row;
  }
  return stream + "\x1b*rB";
}

/// Colour planes (red, green, blue) of `rows` rows at 100 dpi.
std::string ColourRaster(int rows) {
  std::string stream = "\x1b*t100R\x1b*r3U\x1b*r1A";
  for (int y = 0; y < rows; ++y) {
    for (int plane = 0; plane < 3; ++plane) {
      std::string row(40, '\0');
      for (size_t x = 0; x < row.size(); ++x) {
        row[x] = static_cast<char>(((x + y * (plane + 1)) * 37) & 0xFF);
      }
      stream += (plane < 2 ? "\x1b*b40V"s : "\x1b*b40W"s) + row;
    }
  }
  return stream + "\x1b*rB";
}

/// Pages of every kind: each program's page; raster worth drawing in bands, with a line of
/// text across a band's edge; a page that turns to colour after ink, with fills over it.
std::vector<std::string> PageStreams() {
  return {
      testing::BoxframeStream(),
      testing::MirelaStream("12", "5"),
      testing::MireloStream(),
      testing::KovinEnvelopeStream("DORA", "EAST ROAD"),
      testing::VeldraTitleLabelStream("ABC", "5", "0"),
      "\x1b*p0x300Y" + StripedRaster(1200) + "\x1b*p100x792YBAND EDGE\f",
      "\x1b*p0x0Y\x1b*c600a400b0P\x1b*p200x100Y" + ColourRaster(300) +
          "\x1b*p250x150Y\x1b*c300a200b1P\x1b*p300x600Y\x1b*c400a300b20g2P"
          "\x1b*p40x1000Y\x1b(12XProportional \x1b(5Xand bold\f",
  };
}

/// An output that keeps each page's record.
class Records : public PageOutput {
 public:
  cairo_t* BeginPage(const PageFrame&) override { return nullptr; }
  void EndPage(cairo_t*) override {}
  bool TakesRecords() const override { return true; }
  void EndRecordedPage(PageRecord record, bool grid) override {
    records.push_back(std::move(record));
    grids.push_back(grid);
  }
  bool Close() override { return true; }
  std::vector<PageRecord> records;
  std::vector<bool> grids;
};

std::vector<PageRecord> Record(const std::string& stream, bool grid) {
  Records output;
  CairoCanvas canvas(output, grid);
  PclInterpreter interpreter(canvas, kLetter, kFonts);
  interpreter.Run(stream);
  for (const bool kept : output.grids) EXPECT_EQ(kept, grid);
  return std::move(output.records);
}

/// The page as grey levels and colours, as MemoryPages keeps it.
PixelPage PixelsOf(cairo_surface_t* surface) {
  PixelPage page;
  page.width = cairo_image_surface_get_width(surface);
  page.height = cairo_image_surface_get_height(surface);
  const bool colour = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < page.height; ++y) {
    const unsigned char* row = data + static_cast<size_t>(y) * stride;
    for (int x = 0; x < page.width; ++x) {
      if (!colour) {
        page.grey.push_back(static_cast<uint8_t>(255 - row[x]));
        continue;
      }
      uint32_t argb;
      std::memcpy(&argb, row + 4 * x, 4);
      const uint32_t p = OverWhite(argb);
      page.rgb.push_back(p);
      page.grey.push_back(
          static_cast<uint8_t>((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3));
    }
  }
  return page;
}

TEST(ParallelPagesTest, RecordsDrawnInBandsAreThePagesDrawnStraight) {
  // Every page, at the full resolution and a third of it (where a band's edge is no whole dot),
  // with and without the grid: drawn from its record whole and in bands on four threads, the
  // pixels are those of the page drawn straight on one canvas.
  TaskPool pool(4);
  FontFaceSets faces;
  for (const std::string& stream : PageStreams()) {
    for (const int dpi : {300, 100}) {
      for (const bool grid : {false, true}) {
        MemoryPages straight(dpi);
        {
          CairoCanvas canvas(straight, grid);
          PclInterpreter interpreter(canvas, kLetter, kFonts);
          interpreter.Run(stream);
        }
        const std::vector<PageRecord> records = Record(stream, grid);
        ASSERT_EQ(records.size(), straight.pages().size());
        for (size_t page = 0; page < records.size(); ++page) {
          const PixelPage& expected = straight.pages()[page];
          for (const int bands : {1, 3, 64}) {
            const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> drawn(
                DrawPageRecord(records[page], grid, dpi, bands, pool, faces),
                cairo_surface_destroy);
            const PixelPage pixels = PixelsOf(drawn.get());
            const std::string where = stream.substr(0, 12) + " page " + std::to_string(page + 1) +
                                      " at " + std::to_string(dpi) + " dpi, grid " +
                                      std::to_string(grid) + ", " + std::to_string(bands) +
                                      " bands";
            ASSERT_EQ(pixels.width, expected.width) << where;
            ASSERT_EQ(pixels.height, expected.height) << where;
            EXPECT_TRUE(pixels.grey == expected.grey) << where;
            EXPECT_TRUE(pixels.rgb == expected.rgb) << where;
          }
        }
      }
    }
  }
}

/// Page files kept in memory, by name, once put in place.
PageFileOpener InMemory(std::map<std::string, std::string>& files) {
  class File : public PageFile {
   public:
    File(std::map<std::string, std::string>& files, std::string path)
        : files_(files), path_(std::move(path)) {}
    int Write(std::string_view bytes) override {
      bytes_.append(bytes);
      return 0;
    }
    int Finish() override { return 0; }
    int Commit() override {
      files_[path_] = bytes_;
      return 0;
    }

   private:
    std::map<std::string, std::string>& files_;
    std::string path_;
    std::string bytes_;
  };
  return [&files](const std::string& path, std::string&) {
    return std::make_unique<File>(files, path);
  };
}

TEST(ParallelPagesTest, PngFilesAreTheSameWhateverTheThreads) {
  // Given a stream of many more pages than threads, of colour, raster and text, ending on a
  // page of raster that idle threads draw in bands: the same files in the same order.
  std::string stream;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& page : PageStreams()) stream += page;
  }
  stream += "\x1b*p0x300Y" + StripedRaster(1500) + "\f";
  std::map<std::string, std::string> serial;
  std::vector<std::string> serial_names;
  for (const int threads : {1, 3, 8}) {
    std::map<std::string, std::string> files;
    PngPages output("/pages/out.png", 300, InMemory(files), threads);
    {
      CairoCanvas canvas(output, false);
      PclInterpreter interpreter(canvas, kLetter, kFonts);
      interpreter.Run(stream);
    }
    ASSERT_TRUE(output.Close()) << output.error();
    ASSERT_EQ(output.files().size(), 3 * PageStreams().size() + 1);
    EXPECT_EQ(output.files()[1], "/pages/out-2.png");
    if (threads == 1) {
      serial = files;
      serial_names = output.files();
      continue;
    }
    EXPECT_EQ(output.files(), serial_names);
    for (const auto& [name, bytes] : serial) {
      EXPECT_TRUE(files[name] == bytes) << name << " with " << threads << " threads";
    }
  }
}

TEST(ParallelPagesTest, PwgRasterIsThePagesDrawnOneByOneWhateverTheThreads) {
  // Given pages of every kind, twice over, ending on a page of raster that idle threads draw in
  // bands, in each kind of raster page: the document of the pages drawn and encoded one by one,
  // on one thread or several, a page per thread or one page at a time.
  std::string stream;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& page : PageStreams()) stream += page;
  }
  stream += "\x1b*p0x300Y" + StripedRaster(1500) + "\f";
  struct Threads {
    int threads;
    size_t picture_budget;
  };
  const Threads runs[] = {{1, 0}, {3, 0}, {8, 0}, {8, 1}};
  for (const PwgPageKind& kind : {PwgPageKind{300, PwgType::kBlack1, "na_letter_8.5x11in"},
                                  PwgPageKind{150, PwgType::kGrey8, "na_letter_8.5x11in"},
                                  PwgPageKind{100, PwgType::kSrgb8, "na_letter_8.5x11in"}}) {
    std::string serial;
    StringPwgOutput serial_output(serial);
    PwgRasterWriter writer(serial_output);
    RenderSummary summary;
    std::string error;
    ASSERT_TRUE(RenderGreyPages(
        stream, kLetter, kFonts, kind.dpi, &summary,
        [&](const PixelPage& page) { return writer.AddEncodedPage(EncodePwgPage(page, kind)); },
        &error))
        << error;
    ASSERT_TRUE(writer.Finish());
    for (const Threads& run : runs) {
      std::string drawn;
      StringPwgOutput output(drawn);
      RenderSummary drawn_summary;
      ASSERT_TRUE(RenderPwgRaster(stream, kLetter, kFonts, kind, run.threads, run.picture_budget,
                                  output, &drawn_summary, &error))
          << error;
      EXPECT_TRUE(drawn == serial)
          << kind.dpi << " dpi, " << run.threads << " threads, budget " << run.picture_budget;
      EXPECT_EQ(drawn_summary.pages, summary.pages);
    }
  }
}

}  // namespace
}  // namespace talven::render
