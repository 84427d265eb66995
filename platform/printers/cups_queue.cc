// The CUPS spooler through libcups: one raw job per program run, libcups loaded only when a job
// is sent (platform/cups_library.h).
//
// Every call goes over one connection that the queue opens itself with a time limit: the
// default connection of libcups waits without end for a scheduler that accepts a connection
// but does not answer, and its look-up of a queue that is not found falls back to a search of
// the network of its own.
#include <cups/cups.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "platform/printers/cups_library.h"
#include "platform/printers/cups_port.h"

namespace talven::printers {
namespace {

// How long the scheduler may stay silent, as long as a printer may take no byte.
constexpr int kAnswerSeconds = 10;
// How often a silent wait looks at the clock.
constexpr double kWaitSlice = 0.25;

// One connection to the scheduler, silent for at most kAnswerSeconds at a time.
class Connection {
 public:
  Connection(const CupsLibrary& cups, http_t* http) : cups_(cups), http_(http) {
    cups_.httpSetTimeout(http_, kWaitSlice, &Connection::KeepWaiting, this);
  }
  ~Connection() { cups_.httpClose(http_); }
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
    time_t activity = self->cups_.httpGetActivity(http);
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
    const CupsLibrary* loaded = LoadCupsLibrary(&reply.message);
    if (!loaded) return reply;
    const CupsLibrary& cups = *loaded;
    if (!server_.empty()) cups.cupsSetServer(server_.c_str());
    // The server as the user would write it: a socket path, or the host and port.
    const std::string host = cups.cupsServer();
    std::string where = host;
    if (where.empty() || where.front() != '/') where += ":" + std::to_string(cups.ippPort());
    http_t* http = cups.httpConnect2(host.c_str(), cups.ippPort(), nullptr, AF_UNSPEC,
                                     cups.cupsEncryption(), 1, kAnswerSeconds * 1000, nullptr);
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
        const char* text = cups.cupsLastErrorString();
        reply.message = text && *text ? text : otherwise;
      }
      return reply;
    };

    std::string name = queue.substr(0, queue.find('/'));
    std::string instance = name.size() < queue.size() ? queue.substr(name.size() + 1) : "";
    auto free_dest = [&cups](cups_dest_t* d) { cups.cupsFreeDests(1, d); };
    std::unique_ptr<cups_dest_t, decltype(free_dest)> dest(nullptr, free_dest);
    if (name.empty()) {
      dest.reset(cups.cupsGetNamedDest(http, nullptr, nullptr));
      if (!dest) return fail("there is no default queue");
      name = dest->name;
    }
    QueueState state = State(cups, connection, name);
    if (!state.found) return fail("there is no such queue");
    if (!state.accepting) {
      reply.message = "the queue " + name + " does not accept jobs";
      if (!state.state_message.empty()) reply.message += ": " + state.state_message;
      return reply;
    }
    // The user's options for the destination (lpoptions), added as lp adds them. Asked for
    // only now that the queue is known to exist: for a queue the scheduler does not know,
    // libcups would search the network over a connection of its own.
    if (!dest) {
      dest.reset(
          cups.cupsGetNamedDest(http, name.c_str(), instance.empty() ? nullptr : instance.c_str()));
    }
    int option_count = 0;
    cups_option_t* options = nullptr;
    for (int i = 0; dest && i < dest->num_options; ++i) {
      option_count =
          cups.cupsAddOption(dest->options[i].name, dest->options[i].value, option_count, &options);
    }
    int job = cups.cupsCreateJob(http, name.c_str(), title.c_str(), option_count, options);
    cups.cupsFreeOptions(option_count, options);
    if (job == 0) return fail("the job could not be created");
    bool sent = cups.cupsStartDocument(http, name.c_str(), job, title.c_str(), CUPS_FORMAT_RAW,
                                       1) == HTTP_STATUS_CONTINUE &&
                cups.cupsWriteRequestData(http, data.data(), data.size()) == HTTP_STATUS_CONTINUE;
    if (!IsSuccessful(cups.cupsFinishDocument(http, name.c_str())) || !sent) {
      fail("the job could not be sent");
      if (!connection.gave_up()) cups.cupsCancelJob2(http, name.c_str(), job, 0);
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
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                          cups.ippPort(), "/printers/%s", name.c_str());
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    ipp_t* response = cups.cupsDoRequest(connection.http(), request, "/");
    QueueState state;
    if (response && IsSuccessful(cups.cupsLastError())) {
      state.found = true;
      ipp_attribute_t* accepting =
          cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
      state.accepting = !accepting || cups.ippGetBoolean(accepting, 0);
      ipp_attribute_t* message =
          cups.ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
      const char* text = message ? cups.ippGetString(message, 0, nullptr) : nullptr;
      if (text) state.state_message = text;
    }
    if (response) cups.ippDelete(response);
    return state;
  }

  std::string server_;
};

}  // namespace

bool HaveCups() { return true; }

std::unique_ptr<PrintQueue> MakeCupsQueue(const std::string& server) {
  return std::make_unique<CupsQueue>(server);
}

}  // namespace talven::printers
