#include "envelope/envelope_printing.h"

#include "common/printer_commands.h"

namespace talven::envelope {
namespace {

// A command goes out as two items, the escape character and its text with the value joined in,
// so the channel's wrap rule can fall between them exactly as it does on the printer line.
void AddCommand(std::vector<Item>& items, const std::string& command) {
  items.emplace_back(kEsc);
  items.emplace_back(command);
}

void AddFontIfGiven(std::vector<Item>& items, const std::string& font) {
  if (!font.empty()) AddCommand(items, FontCommand(font));
}

}  // namespace

std::vector<Item> ReturnBlockItems(const ReturnAddress& address) {
  std::vector<Item> items;
  AddCommand(items, "&l0L");
  AddCommand(items, "&a0V");
  AddCommand(items, FontCommand(address.font_id));
  AddCommand(items, "&l6D");
  AddCommand(items, "(s3B");
  items.emplace_back(address.lines[0]);
  return items;
}

std::vector<Item> FirstRecipientItems(const LineLayout& layout, const std::string& text) {
  std::vector<Item> items;
  AddFontIfGiven(items, layout.font);
  AddCommand(items, "&l" + layout.lines_per_inch + "D");
  AddCommand(items, "*p" + layout.dots_down + "Y");
  AddCommand(items, ColumnCommand(layout.dots_right));
  items.emplace_back(text);
  return items;
}

std::vector<Item> LaterRecipientItems(const LineLayout& layout, const std::string& text) {
  std::vector<Item> items;
  AddFontIfGiven(items, layout.font);
  if (!layout.lines_per_inch.empty()) AddCommand(items, "&l" + layout.lines_per_inch + "D");
  AddCommand(items, ColumnCommand(layout.dots_right));
  items.emplace_back(text);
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
