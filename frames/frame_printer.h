#pragma once

#include "common/printer_channel.h"

namespace talven::frames {

/// The shape of an empty label frame of half-block characters.
struct FrameGeometry {
  int edge_length;       ///< characters between the two sides
  int side_lines_above;  ///< side lines between the top edge and the divider
  bool has_divider;
  int side_lines_below;  ///< side lines below the divider (or the top edge)
};

inline constexpr FrameGeometry kBoxFrame = {32, 0, false, 8};
inline constexpr FrameGeometry kDividedFrame = {25, 3, true, 6};

/// Selects the printer's default font, moves 1/8 inch below the top margin and prints the frame.
void PrintFrame(PrinterChannel& printer, const FrameGeometry& frame);

}  // namespace talven::frames
