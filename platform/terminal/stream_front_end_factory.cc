#include <unistd.h>

#include <string>

#include "platform/terminal/front_end.h"
#include "platform/terminal/stream_front_end.h"

namespace talven::terminal {
namespace {

// The glyph forms of the terminal that standard output is, where it is one of a character set
// other than UTF-8; else null (UTF-8).
const GlyphForms* TerminalForms(bool on_terminal, GlyphForms* forms) {
  if (!on_terminal) return nullptr;
  std::string codeset = LocaleCodeset();
  if (IsUtf8(codeset)) return nullptr;
  *forms = GlyphFormsFor(codeset);
  return forms;
}

class StreamFrontEnd : public FrontEnd {
 public:
  StreamFrontEnd()
      : on_terminal_(isatty(STDOUT_FILENO)),
        keys_(STDIN_FILENO),
        display_(STDOUT_FILENO, TerminalForms(on_terminal_, &forms_)) {}
  KeySource& keys() override { return keys_; }
  Display& display() override { return display_; }
  int start_row() override { return 0; }
  void Finish() override {
    if (on_terminal_) display_.EndLine();
    display_.Flush();
  }

 private:
  bool on_terminal_;
  GlyphForms forms_;
  StreamKeySource keys_;
  TranscriptDisplay display_;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeStreamFrontEnd() { return std::make_unique<StreamFrontEnd>(); }

}  // namespace talven::terminal
