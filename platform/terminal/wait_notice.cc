#include "platform/terminal/wait_notice.h"

#include <cstdio>

namespace talven::terminal {
namespace {

class StandardErrorWaitNotice : public WaitNotice {
 public:
  void Begin(const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }
  void End() override {}
};

}  // namespace

std::unique_ptr<WaitNotice> MakeStandardErrorWaitNotice() {
  return std::make_unique<StandardErrorWaitNotice>();
}

}  // namespace talven::terminal
