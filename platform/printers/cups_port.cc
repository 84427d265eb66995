#include "platform/printers/cups_port.h"

namespace talven::printers {

bool CheckCupsQueueName(std::string_view queue, std::string* error) {
  // The characters CUPS does not allow in a queue or instance name.
  constexpr std::string_view kNotInNames = " \\#'\",?@";
  size_t slash = queue.find('/');
  std::string_view name = queue.substr(0, slash);
  std::string_view instance = slash == std::string_view::npos ? "" : queue.substr(slash + 1);
  if (slash != std::string_view::npos && (name.empty() || instance.empty())) {
    *error = "a queue instance is written cups:QUEUE/INSTANCE";
    return false;
  }
  for (char c : queue) {
    if (c == '/') continue;
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
        kNotInNames.find(c) != std::string_view::npos) {
      *error = "a queue name has no blanks, control characters or any of \\#'\",?@";
      return false;
    }
  }
  if (instance.find('/') != std::string_view::npos) {
    *error = "a queue instance is written cups:QUEUE/INSTANCE";
    return false;
  }
  return true;
}

std::unique_ptr<PrintQueue> MakeCupsQueue(const std::string& server) {
  return std::make_unique<PrintQueue>(server);
}

CupsPort::CupsPort(std::string queue, std::string title, std::unique_ptr<PrintQueue> spooler,
                   terminal::WaitNotice* wait_notice)
    : JobPort(MakeCupsRawDestination(std::move(queue), title, spooler->server()),
              NoteToStandardError(title), wait_notice) {}

}  // namespace talven::printers
