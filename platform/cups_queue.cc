// The CUPS spooler through libcups: one raw job per program run.
#include <cups/cups.h>

#include "platform/cups_port.h"

namespace talven {
namespace {

std::string LastError(const char* otherwise) {
  const char* text = cupsLastErrorString();
  return text && *text ? text : otherwise;
}

class CupsQueue : public PrintQueue {
 public:
  explicit CupsQueue(std::string server) : server_(std::move(server)) {}

  bool Submit(const std::string& queue, const std::string& title, std::string_view data,
              std::string* message) override {
    // Also drops a connection that libcups kept to another spooler.
    if (!server_.empty()) cupsSetServer(server_.c_str());
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.empty() ? nullptr : queue.c_str(), nullptr);
    if (!dest) {
      *message = LastError(queue.empty() ? "there is no default queue" : "there is no such queue");
      return false;
    }
    std::string name = dest->name;
    cupsFreeDests(1, dest);
    int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.c_str(), title.c_str(), 0, nullptr);
    if (job == 0) {
      *message = LastError("the job could not be created");
      return false;
    }
    bool sent =
        cupsStartDocument(CUPS_HTTP_DEFAULT, name.c_str(), job, title.c_str(), CUPS_FORMAT_RAW,
                          1) == HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.data(), data.size()) == HTTP_STATUS_CONTINUE;
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str()) != IPP_STATUS_OK || !sent) {
      *message = LastError("the job could not be sent");
      cupsCancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), job, 0);
      return false;
    }
    return true;
  }

 private:
  std::string server_;
};

}  // namespace

bool HaveCups() { return true; }

std::unique_ptr<PrintQueue> MakeCupsQueue(const std::string& server) {
  return std::make_unique<CupsQueue>(server);
}

}  // namespace talven
