#pragma once

// What the suite's programs see of the renderer: the summary of a drawn stream, a page drawn
// into memory, the font map, the papers, and the interface of the drawing module. Nothing here
// needs the drawing library's headers, so the programs compile without them.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "render/font_map.h"
#include "render/page_summary.h"
#include "render/paper.h"
#include "render/pixel_page.h"
#include "render/pwg_raster.h"

namespace talven::render {

/// What drawing a stream gave besides the pages: the same facts the preview's summary names.
struct RenderSummary {
  std::vector<PageSummary> pages;
  std::set<int> unknown_font_ids;  ///< font IDs the stream selected that `fonts` does not hold
};

/// What the drawing module and the program that loads it must agree on before a function of it
/// is called: the version of RenderModule and the sizes of what its functions take and give.
/// A module from another build (another compiler, library or version of these types) differs in
/// at least one field and is refused.
struct RenderModuleStamp {
  uint32_t interface_version;  ///< kRenderModuleInterfaceVersion of the module's build
  uint32_t module_size;        ///< sizeof(RenderModule)
  uint32_t string_size;        ///< sizeof(std::string)
  uint32_t vector_size;        ///< sizeof(std::vector<PixelPage>)
  uint32_t font_map_size;      ///< sizeof(FontMap)
  uint32_t font_face_size;     ///< sizeof(FontFace)
  uint32_t paper_size;         ///< sizeof(Paper)
  uint32_t summary_size;       ///< sizeof(RenderSummary)
  uint32_t page_summary_size;  ///< sizeof(PageSummary)
  uint32_t pixel_page_size;    ///< sizeof(PixelPage)
  uint32_t pwg_kind_size;      ///< sizeof(PwgPageKind)
  bool operator==(const RenderModuleStamp&) const = default;
};

/// Takes each page that render_grey_pages draws, in order, `context` being the caller's; false
/// when it could not take it (memory ran out), which ends the drawing.
using PixelPageSink = bool (*)(void* context, const PixelPage& page);

/// The drawing as the suite's programs load it (a module of its own, so that cairo and the
/// libraries it needs are loaded only by a run that draws pages): the functions of
/// render_to_memory.h and release_font_caches.h, behind the module's stamp.
struct RenderModule {
  RenderModuleStamp stamp;  ///< first, so that a loader reads it from a module of any build
  std::string (*render_pdf)(std::string_view stream, const Paper& paper, const FontMap& fonts,
                            RenderSummary* summary);
  /// Draws as render_to_memory.h's RenderGrey, handing each page to `sink` as it is drawn
  /// and keeping none, so that memory holds a page whatever the count. False, with `error`
  /// saying why, when memory ran out or the sink refused a page: the pages were not all drawn.
  bool (*render_grey_pages)(std::string_view stream, const Paper& paper, const FontMap& fonts,
                            int dpi, RenderSummary* summary, PixelPageSink sink, void* context,
                            std::string* error);
  /// RenderPwgRaster of render_to_memory.h: a PWG raster document into `out`, its pages drawn
  /// and encoded on all cores.
  bool (*render_pwg_raster)(std::string_view stream, const Paper& paper, const FontMap& fonts,
                            const PwgPageKind& kind, int threads, size_t picture_budget,
                            PwgOutput& out, RenderSummary* summary, std::string* error);
  /// Summarise of render_to_memory.h: the summary alone, nothing drawn.
  void (*summarise)(std::string_view stream, const Paper& paper, const FontMap& fonts,
                    RenderSummary* summary);
  void (*release_font_caches)();
};

/// The version of RenderModule's functions and of the types they pass: raised whenever one of
/// them changes in a way that keeps its size.
inline constexpr uint32_t kRenderModuleInterfaceVersion = 3;

/// The stamp of this build, which a module must carry field for field.
inline constexpr RenderModuleStamp kRenderModuleStamp = {
    kRenderModuleInterfaceVersion,
    sizeof(RenderModule),
    sizeof(std::string),
    sizeof(std::vector<PixelPage>),
    sizeof(FontMap),
    sizeof(FontFace),
    sizeof(Paper),
    sizeof(RenderSummary),
    sizeof(PageSummary),
    sizeof(PixelPage),
    sizeof(PwgPageKind),
};

/// The name of the module's one exported function, `const RenderModule* F()`.
inline constexpr const char* kRenderModuleEntry = "TalvenRenderModule";

}  // namespace talven::render
