#include "frames/frame_printer.h"

#include <vector>

#include "common/text_ops.h"

namespace talven {
namespace {

constexpr const char* kRightHalf = "\xDE";  // left side and both left corners
constexpr const char* kLeftHalf = "\xDD";   // right side and both right corners
constexpr const char* kUpperHalf = "\xDF";  // top edge
constexpr const char* kLowerHalf = "\xDC";  // divider and bottom edge

void PrintEdge(PrinterChannel& printer, int length, const char* edge) {
  std::vector<Item> items{kRightHalf};
  items.insert(items.end(), length, edge);
  items.push_back(kLeftHalf);
  printer.Print(items);
}

void PrintSideLines(PrinterChannel& printer, int count, int edge_length) {
  for (int i = 0; i < count; ++i) printer.Print({kRightHalf, Tab{edge_length + 2}, kLeftHalf});
}

}  // namespace

void PrintFrame(PrinterChannel& printer, const FrameGeometry& frame) {
  printer.Print({kEsc, "(3@", kEsc, "&a90V"});
  PrintEdge(printer, frame.edge_length, kUpperHalf);
  PrintSideLines(printer, frame.side_lines_above, frame.edge_length);
  if (frame.has_divider) PrintEdge(printer, frame.edge_length, kLowerHalf);
  PrintSideLines(printer, frame.side_lines_below, frame.edge_length);
  PrintEdge(printer, frame.edge_length, kLowerHalf);
}

}  // namespace talven
