// The CUPS spooler through libcups: one raw job per program run. libcups is loaded only when a
// job is sent: linked in, it and the libraries it needs cost every program of the suite several
// milliseconds at each start, whatever the printer.
//
// Every call goes over one connection that the queue opens itself with a time limit: the
// default connection of libcups waits without end for a scheduler that accepts a connection
// but does not answer, and its look-up of a queue that is not found falls back to a search of
// the network of its own.
#include <cups/cups.h>
#include <dlfcn.h>

#include <chrono>
#include <ctime>

#include "platform/cups_port.h"

namespace talven {
namespace {

// How long the scheduler may stay silent, as long as a printer may take no byte.
constexpr int kAnswerSeconds = 10;
// How often a silent wait looks at the clock.
constexpr double kWaitSlice = 0.25;

// The functions of libcups the queue calls, found in the library once it is loaded.
struct CupsLibrary {
  decltype(&cupsLastError) LastError = nullptr;
  decltype(&cupsLastErrorString) LastErrorString = nullptr;
  decltype(&cupsSetServer) SetServer = nullptr;
  decltype(&cupsServer) Server = nullptr;
  decltype(&cupsEncryption) Encryption = nullptr;
  decltype(&ippPort) Port = nullptr;
  decltype(&httpConnect2) Connect = nullptr;
  decltype(&httpSetTimeout) SetTimeout = nullptr;
  decltype(&httpGetActivity) GetActivity = nullptr;
  decltype(&httpClose) Close = nullptr;
  decltype(&httpAssembleURIf) AssembleUri = nullptr;
  decltype(&ippNewRequest) NewRequest = nullptr;
  decltype(&ippAddString) AddString = nullptr;
  decltype(&ippAddStrings) AddStrings = nullptr;
  decltype(&cupsDoRequest) DoRequest = nullptr;
  decltype(&ippFindAttribute) FindAttribute = nullptr;
  decltype(&ippGetBoolean) GetBoolean = nullptr;
  decltype(&ippGetString) GetString = nullptr;
  decltype(&ippDelete) Delete = nullptr;
  decltype(&cupsGetNamedDest) GetNamedDest = nullptr;
  decltype(&cupsFreeDests) FreeDests = nullptr;
  decltype(&cupsGetOption) GetOption = nullptr;
  decltype(&cupsAddOption) AddOption = nullptr;
  decltype(&cupsFreeOptions) FreeOptions = nullptr;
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

bool FindAll(void* library, CupsLibrary& c) {
  return Find(library, "cupsLastError", &c.LastError) &&
         Find(library, "cupsLastErrorString", &c.LastErrorString) &&
         Find(library, "cupsSetServer", &c.SetServer) && Find(library, "cupsServer", &c.Server) &&
         Find(library, "cupsEncryption", &c.Encryption) && Find(library, "ippPort", &c.Port) &&
         Find(library, "httpConnect2", &c.Connect) &&
         Find(library, "httpSetTimeout", &c.SetTimeout) &&
         Find(library, "httpGetActivity", &c.GetActivity) && Find(library, "httpClose", &c.Close) &&
         Find(library, "httpAssembleURIf", &c.AssembleUri) &&
         Find(library, "ippNewRequest", &c.NewRequest) &&
         Find(library, "ippAddString", &c.AddString) &&
         Find(library, "ippAddStrings", &c.AddStrings) &&
         Find(library, "cupsDoRequest", &c.DoRequest) &&
         Find(library, "ippFindAttribute", &c.FindAttribute) &&
         Find(library, "ippGetBoolean", &c.GetBoolean) &&
         Find(library, "ippGetString", &c.GetString) && Find(library, "ippDelete", &c.Delete) &&
         Find(library, "cupsGetNamedDest", &c.GetNamedDest) &&
         Find(library, "cupsFreeDests", &c.FreeDests) &&
         Find(library, "cupsGetOption", &c.GetOption) &&
         Find(library, "cupsAddOption", &c.AddOption) &&
         Find(library, "cupsFreeOptions", &c.FreeOptions) &&
         Find(library, "cupsCreateJob", &c.CreateJob) &&
         Find(library, "cupsStartDocument", &c.StartDocument) &&
         Find(library, "cupsWriteRequestData", &c.WriteRequestData) &&
         Find(library, "cupsFinishDocument", &c.FinishDocument) &&
         Find(library, "cupsCancelJob2", &c.CancelJob2);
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
    if (!FindAll(library, cups)) failure = "libcups lacks the functions for a print job";
    return failure.empty();
  }();
  if (!loaded) *message = failure;
  return loaded ? &cups : nullptr;
}

// Every status of the successful class (successful-ok, -ignored-or-substituted-attributes,
// -conflicting-attributes, ...) means that the request was done.
bool Successful(ipp_status_t status) { return status < 0x0100; }

// One connection to the scheduler, silent for at most kAnswerSeconds at a time.
class Connection {
 public:
  Connection(const CupsLibrary& cups, http_t* http) : cups_(cups), http_(http) {
    cups_.SetTimeout(http_, kWaitSlice, &Connection::KeepWaiting, this);
  }
  ~Connection() { cups_.Close(http_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  http_t* http() const { return http_; }
  bool gave_up() const { return gave_up_; }

 private:
  // Called by libcups each time the scheduler has been silent for kWaitSlice: true to wait on.
  // The connection's activity time counts in whole seconds; the silence is timed from the
  // first call after it last changed.
  static int KeepWaiting(http_t* http, void* data) {
    auto* self = static_cast<Connection*>(data);
    auto now = std::chrono::steady_clock::now();
    time_t activity = self->cups_.GetActivity(http);
    if (activity != self->activity_) {
      self->activity_ = activity;
      self->silent_since_ = now - std::chrono::milliseconds(static_cast<int>(kWaitSlice * 1000));
    }
    if (now - self->silent_since_ < std::chrono::seconds(kAnswerSeconds)) return 1;
    self->gave_up_ = true;
    return 0;
  }

  const CupsLibrary& cups_;
  http_t* http_;
  time_t activity_ = -1;
  std::chrono::steady_clock::time_point silent_since_;
  bool gave_up_ = false;
};

// What the scheduler says of a queue.
struct QueueState {
  bool found = false;
  bool accepting = false;
  std::string state_message;  // the administrator's reason, when there is one
};

class CupsQueue : public PrintQueue {
 public:
  explicit CupsQueue(std::string server) : server_(std::move(server)) {}

  QueueReply Submit(const std::string& queue, const std::string& title,
                    std::string_view data) override {
    QueueReply reply;
    const CupsLibrary* loaded = LoadCups(&reply.message);
    if (!loaded) return reply;
    const CupsLibrary& cups = *loaded;
    if (!server_.empty()) cups.SetServer(server_.c_str());
    // The server as the user would write it: a socket path, or the host and port.
    const std::string host = cups.Server();
    std::string where = host;
    if (where.empty() || where.front() != '/') where += ":" + std::to_string(cups.Port());
    http_t* http = cups.Connect(host.c_str(), cups.Port(), nullptr, AF_UNSPEC, cups.Encryption(), 1,
                                kAnswerSeconds * 1000, nullptr);
    if (!http) {
      reply.message = "the CUPS scheduler at " + where + " cannot be reached";
      return reply;
    }
    Connection connection(cups, http);
    auto fail = [&](const std::string& otherwise) {
      if (connection.gave_up()) {
        reply.message = "the CUPS scheduler at " + where + " did not answer within " +
                        std::to_string(kAnswerSeconds) + " s";
      } else {
        const char* text = cups.LastErrorString();
        reply.message = text && *text ? text : otherwise;
      }
      return reply;
    };

    std::string name = queue.substr(0, queue.find('/'));
    std::string instance = name.size() < queue.size() ? queue.substr(name.size() + 1) : "";
    cups_dest_t* dest = nullptr;
    if (name.empty()) {
      dest = cups.GetNamedDest(http, nullptr, nullptr);
      if (!dest) return fail("there is no default queue");
      name = dest->name;
      instance = dest->instance ? dest->instance : "";
    }
    QueueState state = State(cups, connection, name);
    if (!state.found) {
      if (dest) cups.FreeDests(1, dest);
      return fail("there is no such queue");
    }
    if (!state.accepting) {
      if (dest) cups.FreeDests(1, dest);
      reply.message = "the queue " + name + " does not accept jobs";
      if (!state.state_message.empty()) reply.message += ": " + state.state_message;
      return reply;
    }
    // The user's options for the destination (lpoptions), added as lp adds them.
    if (!dest)
      dest = cups.GetNamedDest(http, name.c_str(), instance.empty() ? nullptr : instance.c_str());
    int option_count = 0;
    cups_option_t* options = nullptr;
    if (dest) {
      for (int i = 0; i < dest->num_options; ++i) {
        option_count =
            cups.AddOption(dest->options[i].name, dest->options[i].value, option_count, &options);
      }
      cups.FreeDests(1, dest);
    }
    int job = cups.CreateJob(http, name.c_str(), title.c_str(), option_count, options);
    cups.FreeOptions(option_count, options);
    if (job == 0) return fail("the job could not be created");
    bool sent = cups.StartDocument(http, name.c_str(), job, title.c_str(), CUPS_FORMAT_RAW, 1) ==
                    HTTP_STATUS_CONTINUE &&
                cups.WriteRequestData(http, data.data(), data.size()) == HTTP_STATUS_CONTINUE;
    if (!Successful(cups.FinishDocument(http, name.c_str())) || !sent) {
      fail("the job could not be sent");
      if (!connection.gave_up()) cups.CancelJob2(http, name.c_str(), job, 0);
      return reply;
    }
    reply.accepted = true;
    reply.request_id = name + "-" + std::to_string(job);
    return reply;
  }

 private:
  // Asks the scheduler whether `name` exists and takes jobs.
  static QueueState State(const CupsLibrary& cups, const Connection& connection,
                          const std::string& name) {
    static const char* const kWanted[] = {"printer-is-accepting-jobs", "printer-state-message"};
    char uri[1024];
    cups.AssembleUri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.Port(),
                     "/printers/%s", name.c_str());
    ipp_t* request = cups.NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.AddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.AddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                    static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    ipp_t* response = cups.DoRequest(connection.http(), request, "/");
    QueueState state;
    if (response && Successful(cups.LastError())) {
      state.found = true;
      ipp_attribute_t* accepting =
          cups.FindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
      state.accepting = !accepting || cups.GetBoolean(accepting, 0);
      ipp_attribute_t* message =
          cups.FindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
      const char* text = message ? cups.GetString(message, 0, nullptr) : nullptr;
      if (text) state.state_message = text;
    }
    if (response) cups.Delete(response);
    return state;
  }

  std::string server_;
};

}  // namespace

bool HaveCups() { return true; }

std::unique_ptr<PrintQueue> MakeCupsQueue(const std::string& server) {
  return std::make_unique<CupsQueue>(server);
}

}  // namespace talven
