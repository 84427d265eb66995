#include "common/notice.h"

#include <string>

#include "common/notice_text.h"

namespace talven {
namespace {

int NameIndent(std::string_view program_name) {
  if (program_name == "KOVIN2") return 33;
  if (program_name == "TARRIN" || program_name == "SETUP") return 32;
  return 31;
}

std::string Blanks(int count) { return std::string(count, ' '); }

}  // namespace

void ShowClosingNotice(Console& console, std::string_view program_name) {
  const NoticeText& text = kNoticeText;
  console.Cls();
  console.Print({Blanks(NameIndent(program_name)), program_name});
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
