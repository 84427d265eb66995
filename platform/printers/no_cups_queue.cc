// The programs built without libcups: a "cups:" printer is refused when the program starts.
#include "platform/printers/cups_port.h"

namespace talven::printers {
namespace {

class NoCupsQueue : public PrintQueue {
 public:
  QueueReply Submit(const std::string&, const std::string&, std::string_view) override {
    return {false, "", "these programs were built without CUPS"};
  }
};

}  // namespace

bool HaveCups() { return false; }

std::unique_ptr<PrintQueue> MakeCupsQueue(const std::string&) {
  return std::make_unique<NoCupsQueue>();
}

}  // namespace talven::printers
