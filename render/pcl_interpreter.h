#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "render/canvas.h"
#include "render/font_map.h"
#include "render/page_state.h"
#include "render/page_summary.h"
#include "render/paper.h"
#include "render/pcl_event.h"

namespace talven::render {

/// A parameter value as a whole number: the fraction cut off, absurd values clamped.
int WholeNumber(double value);
/// Keeps two decimals, as the printer does for decipoint values.
double TwoDecimals(double value);
/// A decipoint (1/720 inch) in dots.
inline constexpr double kDotsPerDecipoint = 300.0 / 720.0;

/// Executes printer events as a DeskJet-class printer (PCL level 3, 300 dpi) does, drawing the
/// pages on a canvas. Starts in the state the printer has after it is switched on.
class PclInterpreter {
 public:
  /// Keeps its own copy of `fonts`.
  PclInterpreter(Canvas& canvas, const Paper& paper, FontMap fonts);

  /// Parses and executes a whole stream, then finishes the last page.
  void Run(std::string_view stream);
  void Execute(const PclEvent& event);
  /// Ends a page that holds marks but was never ejected.
  void Finish();
  /// Stops drawing once `pages` pages are done: the rest of the stream is read but not drawn.
  void SetPageLimit(int pages) { page_limit_ = pages; }
  /// Whether the page limit stopped the drawing with more of the stream to come.
  bool stopped_at_page_limit() const { return stopped_; }

  const PageState& state() const { return state_; }
  const std::vector<PageSummary>& pages() const { return pages_; }
  /// Font IDs that the stream selected but the font map does not hold.
  const std::set<int>& unknown_font_ids() const { return unknown_font_ids_; }
  /// What the stream holds that is skipped or not drawn, each named once, for the summary.
  std::vector<std::string> Notes() const;

 private:
  struct Command;
  static const Command* FindCommand(const PclCommand& command);

  void ExecuteText(const TextRun& run);
  void ExecuteTwoChar(const TwoCharEscape& escape);
  void ExecuteCommand(const PclCommand& command);

  // Text and control bytes.
  void PrintCharacter(unsigned char code);
  void CarriageReturn();
  void LineFeed();
  void HorizontalTab();
  void Backspace();
  void ShiftFont(bool secondary);

  // Commands, one per entry of the command table.
  void ColumnPosition(const PclCommand& c);
  void DecipointX(const PclCommand& c);
  void LeftMargin(const PclCommand& c);
  void RightMargin(const PclCommand& c);
  void RowPosition(const PclCommand& c);
  void DecipointY(const PclCommand& c);
  void HorizontalMotionIndex(const PclCommand& c);
  void VerticalMotionIndex(const PclCommand& c);
  void LinesPerInch(const PclCommand& c);
  void TopMargin(const PclCommand& c);
  void PerforationSkip(const PclCommand& c);
  void PageLength(const PclCommand& c);
  void TransparentPrint(const PclCommand& c);
  void FontDefault(const PclCommand& c);
  void FontById(const PclCommand& c);
  void Pitch(const PclCommand& c);
  void Height(const PclCommand& c);
  void StrokeWeight(const PclCommand& c);
  void FontData(const PclCommand& c);
  void RasterRowTransfer(const PclCommand& c);
  void RasterXOffset(const PclCommand& c);
  void RasterYOffset(const PclCommand& c);
  void FontIdForManagement(const PclCommand& c);
  void CharacterCode(const PclCommand& c);
  void DotX(const PclCommand& c);
  void DotY(const PclCommand& c);
  void RasterWidth(const PclCommand& c);
  void RasterStart(const PclCommand& c);
  void RasterEnd(const PclCommand& c);
  void RasterResolution(const PclCommand& c);
  void RasterHeight(const PclCommand& c);
  void RasterPlanes(const PclCommand& c);
  void RasterCompression(const PclCommand& c);
  void RasterPlaneTransfer(const PclCommand& c);
  void FillWidthDots(const PclCommand& c);
  void FillHeightDots(const PclCommand& c);
  void FillWidthDecipoints(const PclCommand& c);
  void FillHeightDecipoints(const PclCommand& c);
  void FillPattern(const PclCommand& c);
  void FillRectangle(const PclCommand& c);
  void JobControl(const PclCommand& c);
  void Ignore(const PclCommand&) {}
  void Hpgl2Block(const PclCommand& c);

  // Raster rows.
  void ResetSeeds();
  /// Decodes plane data into the plane in progress; false when the method is unknown.
  bool TakePlane(const PclCommand& c);
  void FinishRasterRow(bool drawable);
  void DrawRasterRow();

  /// Counts a mark that is not wholly inside the printable area (paper coordinates).
  void CheckPrintable(MarkKind kind, double left, double top, double right, double bottom);

  FontSlot& SlotOf(const PclCommand& c);
  void FontChanged(const FontSlot& slot);
  void SetX(double x);
  void SetY(double y);
  void ResetMargins();
  void Reset();
  void MarkPage();
  void EjectPage();
  PageFrame Frame() const;

  Canvas& canvas_;
  Paper paper_;
  FontMap fonts_;
  PageState state_;
  bool page_begun_ = false;
  PageSummary current_;
  std::vector<PageSummary> pages_;
  std::set<int> unknown_font_ids_;
  int page_limit_ = 0;  ///< 0: none
  bool stopped_ = false;
  std::set<std::string> unknown_commands_;
  std::map<int, int> skipped_rows_;  ///< rows skipped per unknown compression method
  std::set<std::string> grey_patterns_;
  int hpgl2_blocks_ = 0;
  int job_control_lines_ = 0;
  std::vector<uint8_t> row_scratch_;
};

}  // namespace talven::render
