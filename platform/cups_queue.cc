// The CUPS spooler through libcups: one raw job per program run. libcups is loaded only when a
// job is sent: linked in, it and the libraries it needs cost every program of the suite several
// milliseconds at each start, whatever the printer.
#include <cups/cups.h>
#include <dlfcn.h>

#include "platform/cups_port.h"

namespace talven {
namespace {

// The functions of libcups the queue calls, found in the library once it is loaded.
struct CupsLibrary {
  decltype(&cupsLastErrorString) LastErrorString = nullptr;
  decltype(&cupsSetServer) SetServer = nullptr;
  decltype(&cupsGetNamedDest) GetNamedDest = nullptr;
  decltype(&cupsFreeDests) FreeDests = nullptr;
  decltype(&cupsCreateJob) CreateJob = nullptr;
  decltype(&cupsStartDocument) StartDocument = nullptr;
  decltype(&cupsWriteRequestData) WriteRequestData = nullptr;
  decltype(&cupsFinishDocument) FinishDocument = nullptr;
  decltype(&cupsCancelJob2) CancelJob2 = nullptr;
};

template <typename Function>
bool Find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

// The loaded library, or null with the reason in `*message`. The library stays loaded.
const CupsLibrary* LoadCups(std::string* message) {
  static CupsLibrary cups;
  static std::string failure;
  static bool loaded = [] {
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* reason = dlerror();
      failure = std::string("libcups could not be loaded: ") + (reason ? reason : "unknown");
      return false;
    }
    bool found = Find(library, "cupsLastErrorString", &cups.LastErrorString) &&
                 Find(library, "cupsSetServer", &cups.SetServer) &&
                 Find(library, "cupsGetNamedDest", &cups.GetNamedDest) &&
                 Find(library, "cupsFreeDests", &cups.FreeDests) &&
                 Find(library, "cupsCreateJob", &cups.CreateJob) &&
                 Find(library, "cupsStartDocument", &cups.StartDocument) &&
                 Find(library, "cupsWriteRequestData", &cups.WriteRequestData) &&
                 Find(library, "cupsFinishDocument", &cups.FinishDocument) &&
                 Find(library, "cupsCancelJob2", &cups.CancelJob2);
    if (!found) failure = "libcups lacks the functions for a print job";
    return found;
  }();
  if (!loaded) *message = failure;
  return loaded ? &cups : nullptr;
}

std::string LastError(const CupsLibrary& cups, const char* otherwise) {
  const char* text = cups.LastErrorString();
  return text && *text ? text : otherwise;
}

class CupsQueue : public PrintQueue {
 public:
  explicit CupsQueue(std::string server) : server_(std::move(server)) {}

  bool Submit(const std::string& queue, const std::string& title, std::string_view data,
              std::string* message) override {
    const CupsLibrary* loaded = LoadCups(message);
    if (!loaded) return false;
    const CupsLibrary& cups = *loaded;
    // Also drops a connection that libcups kept to another spooler.
    if (!server_.empty()) cups.SetServer(server_.c_str());
    cups_dest_t* dest =
        cups.GetNamedDest(CUPS_HTTP_DEFAULT, queue.empty() ? nullptr : queue.c_str(), nullptr);
    if (!dest) {
      *message =
          LastError(cups, queue.empty() ? "there is no default queue" : "there is no such queue");
      return false;
    }
    std::string name = dest->name;
    cups.FreeDests(1, dest);
    int job = cups.CreateJob(CUPS_HTTP_DEFAULT, name.c_str(), title.c_str(), 0, nullptr);
    if (job == 0) {
      *message = LastError(cups, "the job could not be created");
      return false;
    }
    bool sent =
        cups.StartDocument(CUPS_HTTP_DEFAULT, name.c_str(), job, title.c_str(), CUPS_FORMAT_RAW,
                           1) == HTTP_STATUS_CONTINUE &&
        cups.WriteRequestData(CUPS_HTTP_DEFAULT, data.data(), data.size()) == HTTP_STATUS_CONTINUE;
    if (cups.FinishDocument(CUPS_HTTP_DEFAULT, name.c_str()) != IPP_STATUS_OK || !sent) {
      *message = LastError(cups, "the job could not be sent");
      cups.CancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), job, 0);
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
