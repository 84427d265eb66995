#include "envelope/envelope_printing.h"

#include "common/printer_commands.h"

namespace talven::envelope {
namespace {

// Each command goes out as two items, the escape character and its text, so the channel's wrap
// rule can fall between them exactly as it does on the printer line.
void AddFontIfGiven(std::vector<Item>& items, const std::string& font) {
  if (!font.empty()) items.insert(items.end(), {kEsc, FontCommand(font)});
}

}  // namespace

std::vector<Item> ReturnBlockItems(const ReturnAddress& address) {
  return {kEsc,
          PerforationSkipCommand("0"),
          kEsc,
          DecipointRowCommand("0"),
          kEsc,
          FontCommand(address.font_id),
          kEsc,
          LineSpacingCommand("6"),
          kEsc,
          StrokeWeightCommand("3"),
          address.lines[0]};
}

std::vector<Item> FirstRecipientItems(const LineLayout& layout, const std::string& text) {
  std::vector<Item> items;
  AddFontIfGiven(items, layout.font);
  items.insert(items.end(),
               {kEsc, LineSpacingCommand(layout.lines_per_inch), kEsc, RowCommand(layout.dots_down),
                kEsc, ColumnCommand(layout.dots_right), text});
  return items;
}

std::vector<Item> LaterRecipientItems(const LineLayout& layout, const std::string& text) {
  std::vector<Item> items;
  AddFontIfGiven(items, layout.font);
  if (!layout.lines_per_inch.empty()) {
    items.insert(items.end(), {kEsc, LineSpacingCommand(layout.lines_per_inch)});
  }
  items.insert(items.end(), {kEsc, ColumnCommand(layout.dots_right), text});
  return items;
}

void PrintEnvelope(PrinterChannel& printer, EnvelopeJob& job) {
  const ReturnAddress& address = job.return_address;
  printer.Print(ReturnBlockItems(address));
  for (int i = 1; i < ReturnAddress::kLines; ++i) printer.Print({address.lines[i]});

  printer.Print(FirstRecipientItems(job.layouts[0], job.recipient_lines[0]));
  for (int i = 1; i < EnvelopeJob::kRecipientLines; ++i) {
    LineLayout& layout = job.layouts[i];
    if (layout.dots_right.empty()) layout.dots_right = job.layouts[i - 1].dots_right;
    printer.Print(LaterRecipientItems(layout, job.recipient_lines[i]));
  }
  printer.Print({kFormFeed}, End::kNone);
}

}  // namespace talven::envelope
