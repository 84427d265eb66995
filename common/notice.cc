#include "common/notice.h"

#include <string>

#include "common/notice_text.h"

namespace talven {
namespace {

// Each program has always shown its name at its own indent; the others use the default.
struct NameIndent {
  std::string_view program_name;
  int blanks;
};
constexpr NameIndent kNameIndents[] = {{"KOVIN2", 33}, {"TARRIN", 32}, {"SETUP", 32}};
constexpr int kDefaultNameIndent = 31;

int NameIndentOf(std::string_view program_name) {
  for (const NameIndent& indent : kNameIndents) {
    if (indent.program_name == program_name) return indent.blanks;
  }
  return kDefaultNameIndent;
}

std::string Blanks(int count) { return std::string(count, ' '); }

}  // namespace

void ShowClosingNotice(Console& console, std::string_view program_name) {
  const NoticeText& text = kNoticeText;
  console.Cls();
  console.Print({Blanks(NameIndentOf(program_name)), program_name});
  console.Print({Blanks(28), text.year});
  console.Print({Blanks(22), text.maker});
  console.Print();
  console.PrintLines(text.terms);
  console.Print();
  console.PrintLines(text.lead_to_address);
  for (std::string_view line : text.address) console.Print({Blanks(20), line});
  console.Print();
  console.PrintLines(text.reaching_us);
}

}  // namespace talven
