#pragma once

#include <set>
#include <string_view>
#include <vector>

#include "canvas.h"
#include "font_map.h"
#include "page_state.h"
#include "paper.h"
#include "pcl_event.h"

namespace talven::preview {

/// What one page holds, for the summary line.
struct PageSummary {
  int characters = 0;  ///< characters with ink (blanks not counted)
  int raster_rows = 0;
  bool ejected = true;  ///< false for a last page that the stream left unfinished
  bool operator==(const PageSummary&) const = default;
};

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

  const PageState& state() const { return state_; }
  const std::vector<PageSummary>& pages() const { return pages_; }
  /// Font IDs that the stream selected but the font map does not hold.
  const std::set<int>& unknown_font_ids() const { return unknown_font_ids_; }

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
};

}  // namespace talven::preview
