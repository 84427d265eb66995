#include <unistd.h>

#include "platform/terminal/front_end.h"
#include "platform/terminal/stream_front_end.h"

namespace talven::terminal {
namespace {

class StreamFrontEnd : public FrontEnd {
 public:
  StreamFrontEnd() : keys_(STDIN_FILENO), display_(STDOUT_FILENO) {}
  KeySource& keys() override { return keys_; }
  Display& display() override { return display_; }
  int start_row() override { return 0; }

 private:
  StreamKeySource keys_;
  TranscriptDisplay display_;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeStreamFrontEnd() { return std::make_unique<StreamFrontEnd>(); }

}  // namespace talven::terminal
