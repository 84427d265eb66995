#pragma once

#include <cups/raster.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/page_output.h"
#include "testing/program_harness.h"
#include "testing/program_launcher.h"

namespace talven::testing {

/// The bytes of the file at `path` ("" when it cannot be read).
std::string ReadAll(const std::filesystem::path& path);

/// The example font map shipped with the suite (data/fonts.map).
extern const std::string kFontMap;

/// What a run of a program that draws pages did.
struct ProgramRun {
  int status;  ///< the exit status, or 128 and the signal that ended it
  std::string err;
  double seconds;
  std::string out;
};

/// Runs a built program in `dir` with `input` on standard input and TALVEN_PRINTER=`printer`,
/// drawing soft fonts with the map `fonts`, on letter paper (PAPERSIZE); `settings` are set in
/// its environment besides (and may name another paper), and `wrapper` is a command that runs it
/// (such as `timeout`).
ProgramRun RunProgram(const std::string& program, const std::string& input,
                      const std::string& printer, const ScopedTempDir& dir,
                      const std::string& fonts = kFontMap, const Environment& settings = {},
                      const std::vector<std::string>& wrapper = {});

/// The pages of a PDF file as pdftoppm draws them in grey at 300 dpi.
std::vector<render::PixelPage> Rasterise(const std::filesystem::path& pdf);

/// The pages of a PWG raster document, read back with libcups, with their headers.
std::vector<render::PixelPage> DecodeRaster(const std::string& document,
                                            std::vector<cups_page_header2_t>* headers);

/// Where a page's ink lies against the preview's drawing of `stream`: the same bounding box
/// and the same runs of ink down `columns`, within a dot. Pages at `dpi` are compared scaled.
void ExpectInkAsPreviewDraws(const render::PixelPage& page, const std::string& stream,
                             const std::vector<int>& columns, int dpi = 300);

/// The left edge of the logical page on letter paper, in dots.
inline constexpr int kLeftEdge = 75;
/// Columns that cross the ruler's ticks, and the frame's sides and middle.
inline const std::vector<int> kMirelaColumns = {kLeftEdge + 15, kLeftEdge + 45};
inline const std::vector<int> kFrameColumns = {kLeftEdge + 20, kLeftEdge + 500,
                                               kLeftEdge + 33 * 30 + 5};

}  // namespace talven::testing
