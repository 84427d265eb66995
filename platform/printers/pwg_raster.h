#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/render.h"

namespace talven::printers {

/// The kinds of PWG raster page the suite sends: 1 bit per pixel (1 is ink), 8-bit grey (0 is
/// black), or 8-bit sRGB with the grey in each colour, for a printer that takes only colour.
enum class PwgType { kBlack1, kGrey8, kSrgb8 };

/// Where a PWG raster document is written: appended to, and written over where the page count
/// goes once it is known. Each function is false when the bytes could not be kept.
class PwgOutput {
 public:
  virtual ~PwgOutput() = default;
  virtual bool Append(std::string_view bytes) = 0;
  /// Writes `bytes` over those at `offset`, which were appended before.
  virtual bool Overwrite(size_t offset, std::string_view bytes) = 0;
};

/// A document held whole in a string.
class StringPwgOutput : public PwgOutput {
 public:
  explicit StringPwgOutput(std::string& out) : out_(out) {}
  bool Append(std::string_view bytes) override;
  bool Overwrite(size_t offset, std::string_view bytes) override;

 private:
  std::string& out_;
};

/// Writes a PWG raster document (PWG 5102.4) page by page into `out`, each page encoded as it
/// comes, so that the pages need not all be held: grey levels drawn at `dpi`, each page the media
/// named `media` (a PWG size name such as "na_letter_8.5x11in"). A grey level below 128 is ink
/// in a 1-bit page. The document is complete once Finish() put the page count in every page's
/// header. Only the page being encoded is held in memory.
class PwgRasterWriter {
 public:
  PwgRasterWriter(int dpi, PwgType type, std::string media, PwgOutput& out);
  /// Appends `page`; false when `out` could not keep it. Throws std::bad_alloc when memory runs
  /// out.
  bool AddPage(const render::PixelPage& page);
  /// False when `out` could not keep the page count.
  bool Finish();

 private:
  int dpi_;
  PwgType type_;
  std::string media_;
  PwgOutput& out_;
  bool ok_ = true;               // every byte so far was kept
  size_t size_ = 0;              // the bytes written to out_
  std::vector<size_t> headers_;  // where each page's header starts in out_
};

/// A PWG raster document (PWG 5102.4) of `pages`, grey levels drawn at `dpi`, each page the
/// media named `media` (a PWG size name such as "na_letter_8.5x11in"). A grey level below 128
/// is ink in a 1-bit page.
std::string EncodePwgRaster(const std::vector<render::PixelPage>& pages, int dpi, PwgType type,
                            const std::string& media);

}  // namespace talven::printers
