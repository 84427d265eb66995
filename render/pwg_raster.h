#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/pixel_page.h"

namespace talven::render {

class TaskPool;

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

/// What a PWG raster page is: its kind, resolution and media (a PWG size name such as
/// "na_letter_8.5x11in").
struct PwgPageKind {
  int dpi = 300;
  PwgType type = PwgType::kBlack1;
  std::string media;
};

/// Fills `grey` (a row's width of bytes) with row `y` of a page as grey levels, 0 black to 255
/// white. It may be called for several rows at once, from several threads.
using GreyRow = std::function<void(int y, uint8_t* grey)>;

/// One page of a PWG raster document (PWG 5102.4), `width` by `height` pixels of `kind`, its
/// rows given by `row`: the page's header (its page count left 0, for PwgRasterWriter to put in)
/// and its lines. A grey level below 128 is ink in a 1-bit page. With a `pool`, the rows are
/// encoded in bands on it; the bytes are the same whatever the bands. Throws std::bad_alloc when
/// memory runs out.
std::string EncodePwgPage(int width, int height, const PwgPageKind& kind, const GreyRow& row,
                          TaskPool* pool = nullptr);

/// The page of grey levels `page` as EncodePwgPage encodes it.
std::string EncodePwgPage(const PixelPage& page, const PwgPageKind& kind);

/// Writes a PWG raster document page by page into `out`, each page as EncodePwgPage encoded it,
/// so that the pages need not all be held. The document is complete once Finish() put the page
/// count in every page's header.
class PwgRasterWriter {
 public:
  explicit PwgRasterWriter(PwgOutput& out);
  /// Appends a page that EncodePwgPage encoded; false when `out` could not keep it.
  bool AddEncodedPage(std::string_view page);
  /// False when `out` could not keep the page count.
  bool Finish();

 private:
  PwgOutput& out_;
  bool ok_ = true;               // every byte so far was kept
  size_t size_ = 0;              // the bytes written to out_
  std::vector<size_t> headers_;  // where each page's header starts in out_
};

/// A PWG raster document of `pages`, each of `kind`.
std::string EncodePwgRaster(const std::vector<PixelPage>& pages, const PwgPageKind& kind);

}  // namespace talven::render
