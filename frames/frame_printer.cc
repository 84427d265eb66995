#include "frames/frame_printer.h"

#include <vector>

#include "common/printer_commands.h"

namespace talven::frames {
namespace {

// The left side and both left corners are right half blocks, the right side and corners left
// half blocks; the top edge is upper half blocks, the divider and the bottom edge lower ones.

void PrintEdge(PrinterChannel& printer, int length, std::string_view edge) {
  std::vector<Item> items{kRightHalfBlock};
  items.insert(items.end(), length, edge);
  items.push_back(kLeftHalfBlock);
  printer.Print(items);
}

void PrintSideLines(PrinterChannel& printer, int count, int edge_length) {
  for (int i = 0; i < count; ++i)
    printer.Print({kRightHalfBlock, Tab{edge_length + 2}, kLeftHalfBlock});
}

}  // namespace

void PrintFrame(PrinterChannel& printer, const FrameGeometry& frame) {
  printer.Print({kEsc, FontDefaultCommand("3"), kEsc, DecipointRowCommand("90")});
  PrintEdge(printer, frame.edge_length, kUpperHalfBlock);
  PrintSideLines(printer, frame.side_lines_above, frame.edge_length);
  if (frame.has_divider) PrintEdge(printer, frame.edge_length, kLowerHalfBlock);
  PrintSideLines(printer, frame.side_lines_below, frame.edge_length);
  PrintEdge(printer, frame.edge_length, kLowerHalfBlock);
}

}  // namespace talven::frames
