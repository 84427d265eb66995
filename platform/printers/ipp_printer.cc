// Printers and CUPS queues spoken to over IPP through libcups's IPP functions: one destination
// for ipp:, ipps:, cups-pdf: and cups:, each request on a connection of our own with a time
// limit, never the default connection of libcups (which waits without end, and whose look-up of
// a queue that is not found falls back to a search of the network of its own).
#include "platform/printers/ipp_printer.h"

#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/printers/cups_library.h"
#include "platform/printers/cups_port.h"
#include "platform/printers/dnssd_service.h"
#include "platform/printers/job_follow_up.h"
#include "platform/printers/paper_size.h"
#include "platform/printers/render_module_loader.h"
#include "platform/printers/spool_file.h"
#include "platform/printers/tls_trust.h"
#include "platform/signals/stop_request.h"
#include "render/pwg_raster.h"

namespace talven::printers {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kChunk = 64 * 1024;
// The pictures of a raster job's pages drawn at once: two letter pages at 300 dpi, so that the
// drawing of one overlaps the encoding of the next on every core while a long job's memory stays
// that of a few pages.
constexpr size_t kJobPictureBudget = 20u << 20;
// How often a silent wait looks at the clock and the stop request.
constexpr double kWaitSlice = 0.25;
constexpr std::chrono::milliseconds kWaitSliceMs(static_cast<int>(kWaitSlice * 1000));

const char* const kWantedAttributes[] = {
    "printer-name",
    "document-format-supported",
    "pwg-raster-document-resolution-supported",
    "pwg-raster-document-type-supported",
    "media-default",
    "media-ready",
    "media-supported",
    "media-col-default",
    "media-top-margin-supported",
    "media-bottom-margin-supported",
    "media-left-margin-supported",
    "media-right-margin-supported",
    "printer-is-accepting-jobs",
    "printer-state-message",
    "printer-make-and-model",
    "printer-uri-supported",
    "uri-authentication-supported",
    "operations-supported",
};

/// What the destination speaks to, and what it sends.
enum class Kind {
  kPrinter,     ///< an IPP printer: PCL when it takes it, else drawn pages
  kDrawnQueue,  ///< a CUPS queue that gets drawn pages
  kRawQueue,    ///< a CUPS queue that gets the bytes raw, looked up only when the job is sent
};

/// Where the requests go.
struct Endpoint {
  std::string host;  // a name, an address or a local socket's path
  int port = 631;
  http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;
  std::string resource;
  std::string uri;
  bool check_certificate = false;  // an ipps:// printer: its certificate is trusted on first use
  bool scheduler = false;          // a CUPS scheduler, named in messages by `where`
  std::string where;  // the scheduler as the user would write it: a socket path or host:port
};

/// What went wrong, and the printer error it is at the first statement.
struct Failure {
  PrinterStatus status = PrinterStatus::kIoError;
  std::string reason;    ///< in our words
  std::string words;     ///< the other end's own words, when it gave some
  bool busy = false;     ///< busy with another job: asking again may work
  bool setting = false;  ///< the setting cannot work (no such queue or path, a password wanted)
};

// ---- The messages, one for each event, worded for what is at the other end ----

std::string Who(const Endpoint& endpoint) {
  return endpoint.scheduler ? "the CUPS scheduler at " + endpoint.where : "the printer";
}

std::string CannotBeReached(const Endpoint& endpoint, const std::string& cause) {
  if (endpoint.scheduler) return Who(endpoint) + " cannot be reached";
  return Who(endpoint) + " cannot be reached (" + cause + ")";
}

/// Why no connection to `endpoint` could be made, found by trying once more by ourselves:
/// libcups leaves no trustworthy errno (it closes its sockets after the failure), and a name it
/// cannot resolve leaves whatever errno was before.
std::string WhyNoConnection(const Endpoint& endpoint, int wait_ms) {
  if (!endpoint.host.empty() && endpoint.host.front() == '/') return "no connection";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  const std::string port = std::to_string(endpoint.port);
  if (const int error = getaddrinfo(endpoint.host.c_str(), port.c_str(), &hints, &addresses)) {
    return "the name " + endpoint.host + " is not known: " + gai_strerror(error);
  }
  std::string cause = "no connection";
  for (addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int error = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, wait_ms) > 0) {
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
      } else {
        error = ETIMEDOUT;
      }
    }
    close(fd);
    if (error == 0) {
      // The printer takes connections: it was the encryption that failed.
      cause = endpoint.encryption == HTTP_ENCRYPTION_ALWAYS
                  ? "it takes no TLS connection: try ipp:// in place of ipps://"
                  : "the connection was closed at once";
      break;
    }
    cause = error == ETIMEDOUT ? "no answer to the connection" : std::strerror(error);
  }
  freeaddrinfo(addresses);
  return cause;
}

std::string DidNotAnswer(const Endpoint& endpoint, int timeout_ms) {
  return Who(endpoint) + " did not answer within " + std::to_string(timeout_ms / 1000) +
         (endpoint.scheduler ? " s" : " seconds");
}

std::string DoesNotAcceptJobs(const Endpoint& endpoint, const std::string& queue,
                              const std::string& state_message) {
  if (endpoint.scheduler) {
    return "the queue " + queue + " does not accept jobs" +
           (state_message.empty() ? "" : ": " + state_message);
  }
  return "the printer does not accept jobs" +
         (state_message.empty() ? "" : " (" + state_message + ")");
}

std::string NoSuchQueue(const std::string& name) {
  return name.empty() ? "there is no default queue" : "there is no such queue";
}

std::string NotAccepted(const std::string& why) { return "the print job was not accepted: " + why; }

std::string RequestId(const std::string& printer, int job_id) {
  return "request id is " + printer + "-" + std::to_string(job_id) + " (1 file(s))";
}

// ---- The certificate of an ipps:// printer ----

/// Trusts the certificate the printer showed on first use, as CUPS does, and refuses the
/// printer when it shows another one later (tls_trust.h); `*note` says where a certificate seen
/// for the first time is kept, or why it could not be.
bool TrustPrinterCertificate(const CupsLibrary& cups, http_t* http, const Endpoint& endpoint,
                             Failure* failure, std::string* note) {
  cups_array_t* credentials = nullptr;
  std::string der;
  if (cups.httpCopyCredentials(http, &credentials) == 0 && credentials != nullptr) {
    const auto* first = static_cast<http_credential_t*>(cups.cupsArrayFirst(credentials));
    if (first != nullptr) der.assign(static_cast<const char*>(first->data), first->datalen);
  }
  if (credentials != nullptr) cups.httpFreeCredentials(credentials);
  if (der.empty()) {
    *failure = {PrinterStatus::kIoError, "the printer showed no certificate over TLS", "", false};
    return false;
  }
  std::string file;
  std::string error;
  switch (CheckPrinterCertificate(TrustFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")),
                                  endpoint.host, endpoint.port, der, &file, &error)) {
    case Trust::kKnown:
      return true;
    case Trust::kFirstUse:
      *note = "the printer's certificate was seen for the first time; it is kept in " + file +
              ", and a printer that shows another one is refused";
      return true;
    case Trust::kUnsaved:
      *note = "the printer's certificate was seen for the first time and is not kept: " + error;
      return true;
    case Trust::kChanged:
      break;
  }
  *failure = {PrinterStatus::kIoError,
              "the printer's certificate is not the one it showed before (kept in " + file +
                  "): another machine may answer in its place; if the printer has a new "
                  "certificate, remove that file and print again",
              "", false};
  return false;
}

// ---- A printer named by its DNS-SD service ----

/// The printer's address found from its DNS-SD service (`address.service_uri`) through libcups
/// and Avahi, within `timeout_ms`; the host, port, path and URI of `*endpoint` set from it.
bool ResolveService(const CupsLibrary& cups, const IppAddress& address, int timeout_ms,
                    Endpoint* endpoint, Failure* failure) {
  std::string resolved;
  ResolveDnsSdService(cups, address.service_uri, timeout_ms, &resolved);
  IppAddress found;
  std::string why;
  if (resolved.empty() || !ParseIppAddress(resolved, &found, &why) || !found.service_uri.empty()) {
    *failure = {PrinterStatus::kTimeout,
                "the printer's DNS-SD service " + address.host + " was not found (" +
                    std::to_string(timeout_ms / 1000) + " seconds)",
                "", false};
    return false;
  }
  endpoint->host = found.host;
  endpoint->port = found.port;
  endpoint->resource = found.resource;
  endpoint->uri = found.uri;
  return true;
}

// ---- One connection ----

/// One connection with its deadline: every wait gives up once `timeout_ms` pass without
/// progress (the caller's `Progress()`, or bytes moving on the connection), or at once on a stop
/// signal while the dialogue runs.
class Connection {
 public:
  Connection(const CupsLibrary& cups, int timeout_ms) : cups_(cups), timeout_ms_(timeout_ms) {}
  ~Connection() {
    if (http_ != nullptr) cups_.httpClose(http_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Open(const Endpoint& endpoint, Failure* failure) {
    endpoint_ = &endpoint;
    Progress();
    const auto started = Clock::now();
    http_ = cups_.httpConnect2(endpoint.host.c_str(), endpoint.port, nullptr, AF_UNSPEC,
                               endpoint.encryption, 1, timeout_ms_, nullptr);
    if (http_ == nullptr) {
      const auto left = std::chrono::milliseconds(timeout_ms_) - (Clock::now() - started);
      const std::string cause =
          left.count() <= 0
              ? "no answer within " + std::to_string(timeout_ms_ / 1000) + " seconds"
              : WhyNoConnection(
                    endpoint,
                    static_cast<int>(std::min<long>(
                        1000,
                        std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
      *failure = {PrinterStatus::kTimeout, CannotBeReached(endpoint, cause), "", false};
      return false;
    }
    cups_.httpSetTimeout(http_, kWaitSlice, &Connection::KeepWaiting, this);
    return !endpoint.check_certificate ||
           TrustPrinterCertificate(cups_, http_, endpoint, failure, &trust_note_);
  }

  http_t* http() const { return http_; }
  /// What the check of the printer's certificate has to say (its first use), or empty.
  const std::string& trust_note() const { return trust_note_; }

  /// Starts the time limit again: progress was made.
  void Progress() { deadline_ = Clock::now() + std::chrono::milliseconds(timeout_ms_); }

  /// The failure of the last request that gave no good answer (`http_status`: what the other
  /// end said to the request itself, when known).
  Failure Explain(ipp_t* response, http_status_t http_status = HTTP_STATUS_NONE) const {
    const Endpoint& endpoint = *endpoint_;
    if (stopped_)
      return {PrinterStatus::kIoError, "stopped before " + Who(endpoint) + " answered", "", false};
    if (timed_out_)
      return {PrinterStatus::kTimeout, DidNotAnswer(endpoint, timeout_ms_), "", false};
    const ipp_status_t status =
        response != nullptr ? cups_.ippGetStatusCode(response) : cups_.cupsLastError();
    const char* text = cups_.cupsLastErrorString();
    const std::string words = text ? text : "";
    if (status == IPP_STATUS_ERROR_NOT_AUTHENTICATED || status == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
        status == IPP_STATUS_ERROR_FORBIDDEN ||
        status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED ||
        http_status == HTTP_STATUS_UNAUTHORIZED || http_status == HTTP_STATUS_FORBIDDEN) {
      return {PrinterStatus::kIoError, AsksForAPassword(Who(endpoint)), words, false, true};
    }
    std::string why = words.empty() ? cups_.ippErrorString(status) : words;
    while (!why.empty() && why.back() == '.') why.pop_back();
    if (status == IPP_STATUS_ERROR_BUSY) {
      return {PrinterStatus::kIoError, Who(endpoint) + " is busy", words, true};
    }
    if (response == nullptr) {
      // libcups leaves no message when the other end simply closed the connection, or the
      // status and words of the last request that went well.
      if (why.empty() || why == "Success" || IsSuccessful(status)) {
        const int error = http_ != nullptr ? cups_.httpError(http_) : 0;
        return {PrinterStatus::kIoError,
                "no answer from " + Who(endpoint) + ": the connection was closed" +
                    (error != 0 ? std::string(" (") + std::strerror(error) + ")" : ""),
                "", false};
      }
      return {PrinterStatus::kIoError, "no answer from " + Who(endpoint) + ": " + why, words,
              false};
    }
    if (status == IPP_STATUS_ERROR_NOT_FOUND && !endpoint.scheduler) {
      const bool queue_path = endpoint.resource.rfind("/printers/", 0) == 0 ||
                              endpoint.resource.rfind("/classes/", 0) == 0;
      return {PrinterStatus::kIoError,
              "the printer has no print service at " + endpoint.resource +
                  (queue_path ? " (no such queue there)"
                              : " (driverless printers have theirs at /ipp/print)"),
              words, false, true};
    }
    return {PrinterStatus::kIoError, Who(endpoint) + " refused: " + why, words, false};
  }

 private:
  // Called by libcups each time the other end has been silent for kWaitSlice: true to wait on.
  // The connection's activity time counts in whole seconds; a change is progress, the silence
  // timed from the slice before the first call that sees it.
  static int KeepWaiting(http_t* http, void* data) {
    auto* self = static_cast<Connection*>(data);
    if (signals::StopEndsWaits()) {
      self->stopped_ = true;
      return 0;
    }
    const auto now = Clock::now();
    const time_t activity = self->cups_.httpGetActivity(http);
    // Bytes that left the kernel's queue of the connection were taken by the other end: any of
    // them is progress, however slowly they go.
    int queued = -1;
    if (ioctl(self->cups_.httpGetFd(http), SIOCOUTQ, &queued) != 0) queued = -1;
    if (activity != self->activity_ || queued != self->queued_) {
      self->activity_ = activity;
      self->queued_ = queued;
      self->deadline_ = std::max(self->deadline_,
                                 now - kWaitSliceMs + std::chrono::milliseconds(self->timeout_ms_));
    }
    if (now >= self->deadline_) {
      self->timed_out_ = true;
      return 0;
    }
    return 1;
  }

  const CupsLibrary& cups_;
  int timeout_ms_;
  const Endpoint* endpoint_ = nullptr;
  http_t* http_ = nullptr;
  Clock::time_point deadline_;
  time_t activity_ = -1;
  int queued_ = -1;  // the bytes in the kernel's send queue when last looked at
  bool stopped_ = false;
  bool timed_out_ = false;
  std::string trust_note_;
};

// ---- Requests ----

bool Succeeded(const CupsLibrary& cups, ipp_t* response) {
  return response != nullptr && IsSuccessful(cups.ippGetStatusCode(response));
}

ipp_t* NewRequest(const CupsLibrary& cups, ipp_op_t operation, const std::string& uri) {
  ipp_t* request = cups.ippNewRequest(operation);
  if (!uri.empty()) {
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  }
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                    cups.cupsUser());
  return request;
}

std::vector<std::string> Strings(const CupsLibrary& cups, ipp_t* response, const char* name) {
  std::vector<std::string> values;
  ipp_attribute_t* attribute = cups.ippFindAttribute(response, name, IPP_TAG_ZERO);
  for (int i = 0; attribute != nullptr && i < cups.ippGetCount(attribute); ++i) {
    const char* value = cups.ippGetString(attribute, i, nullptr);
    if (value) values.emplace_back(value);
  }
  return values;
}

/// The margins a job gets: those of the default media (media-col-default) when the printer
/// names them, else the narrowest of each edge's supported margins that is not borderless.
Margins MarginsOf(const CupsLibrary& cups, ipp_t* response) {
  ipp_attribute_t* col_default =
      cups.ippFindAttribute(response, "media-col-default", IPP_TAG_BEGIN_COLLECTION);
  ipp_t* col = col_default != nullptr ? cups.ippGetCollection(col_default, 0) : nullptr;
  const auto margin = [&](const char* edge) {
    const std::string name = std::string("media-") + edge + "-margin";
    ipp_attribute_t* value =
        col != nullptr ? cups.ippFindAttribute(col, name.c_str(), IPP_TAG_INTEGER) : nullptr;
    if (value != nullptr) return cups.ippGetInteger(value, 0);
    ipp_attribute_t* supported =
        cups.ippFindAttribute(response, (name + "-supported").c_str(), IPP_TAG_INTEGER);
    int narrowest = -1;
    for (int i = 0; supported != nullptr && i < cups.ippGetCount(supported); ++i) {
      const int v = cups.ippGetInteger(supported, i);
      if (v > 0 && (narrowest < 0 || v < narrowest)) narrowest = v;
    }
    return narrowest;
  };
  return {margin("top"), margin("bottom"), margin("left"), margin("right")};
}

PrinterFacts FactsOf(const CupsLibrary& cups, ipp_t* response) {
  PrinterFacts facts;
  const auto first = [&](const char* name) {
    std::vector<std::string> values = Strings(cups, response, name);
    return values.empty() ? std::string() : values[0];
  };
  facts.name = first("printer-name");
  facts.formats = Strings(cups, response, "document-format-supported");
  facts.raster_types = Strings(cups, response, "pwg-raster-document-type-supported");
  facts.media = first("media-default");
  facts.media_ready = Strings(cups, response, "media-ready");
  facts.media_supported = Strings(cups, response, "media-supported");
  facts.margins = MarginsOf(cups, response);
  facts.state_message = first("printer-state-message");
  facts.make_and_model = first("printer-make-and-model");
  ipp_attribute_t* resolutions = cups.ippFindAttribute(
      response, "pwg-raster-document-resolution-supported", IPP_TAG_RESOLUTION);
  for (int i = 0; resolutions != nullptr && i < cups.ippGetCount(resolutions); ++i) {
    int y = 0;
    ipp_res_t units;
    const int x = cups.ippGetResolution(resolutions, i, &y, &units);
    if (x == y && units == IPP_RES_PER_INCH) facts.raster_dpi.push_back(x);
  }
  ipp_attribute_t* accepting =
      cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  if (accepting != nullptr) facts.accepting = cups.ippGetBoolean(accepting, 0) != 0;
  facts.uris = Strings(cups, response, "printer-uri-supported");
  facts.authentication = Strings(cups, response, "uri-authentication-supported");
  ipp_attribute_t* operations =
      cups.ippFindAttribute(response, "operations-supported", IPP_TAG_ENUM);
  if (operations != nullptr) {
    facts.validates_jobs = false;
    for (int i = 0; i < cups.ippGetCount(operations); ++i) {
      if (cups.ippGetInteger(operations, i) == IPP_OP_VALIDATE_JOB) facts.validates_jobs = true;
    }
  }
  return facts;
}

/// Asks the printer or queue at `endpoint` what it takes and whether it takes jobs now.
bool AskFacts(const CupsLibrary& cups, Connection& connection, const Endpoint& endpoint,
              PrinterFacts* facts, Failure* failure) {
  ipp_t* request = NewRequest(cups, IPP_OP_GET_PRINTER_ATTRIBUTES, endpoint.uri);
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                     static_cast<int>(std::size(kWantedAttributes)), nullptr, kWantedAttributes);
  ipp_t* response = cups.cupsDoRequest(connection.http(), request, endpoint.resource.c_str());
  const bool answered = Succeeded(cups, response);
  if (answered) {
    *facts = FactsOf(cups, response);
  } else {
    *failure = connection.Explain(response);
  }
  cups.ippDelete(response);
  return answered;
}

/// Asks the printer or queue at `endpoint` whether it would take a job of ours, without sending
/// one (Validate-Job, which a printer authorises as it does Print-Job): false with `*failure`
/// when it gives no successful answer, `*not_found` when it says there is no printer there.
bool ValidateJob(const CupsLibrary& cups, Connection& connection, const Endpoint& endpoint,
                 Failure* failure, bool* not_found) {
  ipp_t* request = NewRequest(cups, IPP_OP_VALIDATE_JOB, endpoint.uri);
  ipp_t* response = cups.cupsDoRequest(connection.http(), request, endpoint.resource.c_str());
  const bool valid = Succeeded(cups, response);
  if (!valid) {
    *failure = connection.Explain(response);
    *not_found = cups.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
  }
  cups.ippDelete(response);
  return valid;
}

/// The scheduler that `cupsServer()` names, after `server` ("host:port") when it is set.
Endpoint SchedulerEndpoint(const CupsLibrary& cups, const std::string& server) {
  if (!server.empty()) cups.cupsSetServer(server.c_str());
  Endpoint endpoint;
  endpoint.host = cups.cupsServer();
  endpoint.port = cups.ippPort();
  endpoint.encryption = cups.cupsEncryption();
  endpoint.scheduler = true;
  endpoint.where = endpoint.host;
  if (endpoint.where.empty() || endpoint.where.front() != '/') {
    endpoint.where += ":" + std::to_string(endpoint.port);
  }
  return endpoint;
}

/// A queue of the scheduler as lpoptions and the scheduler describe it.
struct FoundQueue {
  std::string name;  // the queue's own name: without the instance, the default's resolved
  std::vector<std::pair<std::string, std::string>> options;  // the user's, from lpoptions
  PrinterFacts facts;
};

/// The one look-up of a queue (QUEUE, QUEUE/INSTANCE, or empty for the default): its name, what
/// it takes, and the user's options for it. A named queue's options are asked for only once the
/// scheduler knows the queue: for one it does not know, libcups would search the network over a
/// connection of its own. On success `endpoint` addresses the queue.
bool FindQueue(const CupsLibrary& cups, Connection& connection, const std::string& queue,
               Endpoint* endpoint, FoundQueue* found, Failure* failure) {
  const size_t slash = queue.find('/');
  found->name = queue.substr(0, slash);
  const std::string instance = slash == std::string::npos ? "" : queue.substr(slash + 1);
  auto free_dest = [&cups](cups_dest_t* d) { cups.cupsFreeDests(1, d); };
  std::unique_ptr<cups_dest_t, decltype(free_dest)> dest(nullptr, free_dest);
  if (found->name.empty()) {
    dest.reset(cups.cupsGetNamedDest(connection.http(), nullptr, nullptr));
    if (!dest) {
      *failure = connection.Explain(nullptr);
      if (failure->status != PrinterStatus::kTimeout) {
        failure->reason = NoSuchQueue("");
        failure->setting = true;
      }
      return false;
    }
    found->name = dest->name;
  }
  char uri[1024];
  cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                        cups.ippPort(), "/printers/%s", found->name.c_str());
  endpoint->uri = uri;
  endpoint->resource = "/printers/" + found->name;
  if (!AskFacts(cups, connection, *endpoint, &found->facts, failure)) {
    if (failure->status != PrinterStatus::kTimeout &&
        cups.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
      failure->reason = NoSuchQueue(found->name);
      failure->setting = true;
    }
    return false;
  }
  if (!dest) {
    dest.reset(cups.cupsGetNamedDest(connection.http(), found->name.c_str(),
                                     instance.empty() ? nullptr : instance.c_str()));
  }
  for (int i = 0; dest && i < dest->num_options; ++i) {
    found->options.emplace_back(dest->options[i].name, dest->options[i].value);
  }
  return true;
}

/// A job's document: the bytes held whole, or the drawn pages of a raster job kept in a file
/// of their own, read back a piece at a time as they are sent.
struct Document {
  std::string bytes;
  std::unique_ptr<SpoolFile> spool;

  size_t size() const { return spool ? spool->size() : bytes.size(); }
  bool empty() const { return size() == 0; }
  void Clear() {
    std::string().swap(bytes);
    spool.reset();
  }
  /// The `size` bytes at `offset`: in `*buffer` when they come from the file; null with the
  /// reason in `*why` when they cannot be read back.
  const char* Piece(size_t offset, size_t size, std::vector<char>* buffer, std::string* why) {
    if (!spool) return bytes.data() + offset;
    buffer->resize(size);
    if (spool->Read(offset, buffer->data(), size)) return buffer->data();
    *why = spool->error();
    return nullptr;
  }
};

/// Sends `document` as one Print-Job; its id in `*job_id`.
bool PrintJob(const CupsLibrary& cups, Connection& connection, const Endpoint& endpoint,
              const std::string& title, const std::string& format,
              const std::vector<std::pair<std::string, std::string>>& user_options,
              Document& document, int* job_id, Failure* failure) {
  ipp_t* request = NewRequest(cups, IPP_OP_PRINT_JOB, endpoint.uri);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                    format.c_str());
  if (!user_options.empty()) {
    std::vector<cups_option_t> options;
    for (const auto& [name, value] : user_options) {
      options.push_back({const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str())});
    }
    // Only the job's own attributes (copies, media, sides...): the document's format is ours.
    cups.cupsEncodeOptions2(request, static_cast<int>(options.size()), options.data(), IPP_TAG_JOB);
  }
  std::vector<char> buffer;
  std::string unread;  // why the document could not be read back
  http_status_t status = HTTP_STATUS_NONE;
  ipp_t* response = nullptr;
  // A scheduler that wants to know who sends the job answers the first try "unauthorized";
  // libcups then finds credentials that need no password (the peer's user id or the local
  // certificate of a scheduler's own socket), as lp does, and the job is sent once more. With
  // none, the password callback gives nothing and the job is refused.
  for (int attempt = 0; attempt < 2 && response == nullptr; ++attempt) {
    // The length is the whole body: the request's own encoding and the document after it.
    status = cups.cupsSendRequest(connection.http(), request, endpoint.resource.c_str(),
                                  cups.ippLength(request) + document.size());
    for (size_t done = 0; status == HTTP_STATUS_CONTINUE && done < document.size();
         done += kChunk) {
      connection.Progress();
      const size_t size = std::min(kChunk, document.size() - done);
      const char* piece = document.Piece(done, size, &buffer, &unread);
      if (piece == nullptr) break;
      status = cups.cupsWriteRequestData(connection.http(), piece, size);
    }
    if (!unread.empty()) break;
    connection.Progress();
    if (status == HTTP_STATUS_CONTINUE) {
      response = cups.cupsGetResponse(connection.http(), endpoint.resource.c_str());
      if (response == nullptr) status = cups.httpGetStatus(connection.http());
    }
    if (status != HTTP_STATUS_UNAUTHORIZED) break;
  }
  cups.ippDelete(request);
  if (!unread.empty()) {
    cups.ippDelete(response);
    *failure = {PrinterStatus::kIoError, unread, "", false};
    return false;
  }
  const bool accepted = Succeeded(cups, response);
  if (accepted) {
    ipp_attribute_t* id = cups.ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
    *job_id = id != nullptr ? cups.ippGetInteger(id, 0) : 0;
  } else {
    *failure = connection.Explain(response, status);
  }
  cups.ippDelete(response);
  return accepted;
}

// ---- Following a job until it is on paper ----

const char* const kJobAttributes[] = {
    "job-state",
    "job-state-reasons",
    "job-state-message",
    "job-printer-state-message",
    "job-impressions-completed",
    "job-media-sheets-completed",
};
const char* const kPrinterStateAttributes[] = {
    "printer-state",
    "printer-state-reasons",
    "printer-state-message",
};

/// How often a job is looked at: soon after it is accepted (a short job is often printed
/// within a few tens of milliseconds), then less and less often, at last every kLookEvery.
constexpr std::chrono::milliseconds kFirstLook(20);
constexpr std::chrono::milliseconds kLookEvery(250);
/// How long a wait for a job goes on before the wait notice tells of it: a job printed at once
/// leaves no line.
constexpr std::chrono::milliseconds kNoticeAfter(1500);

/// A time limit in words: "2 minutes", "1 second".
std::string Lasting(int ms) {
  const bool minutes = ms >= 60'000 && ms % 60'000 == 0;
  const int count = minutes ? ms / 60'000 : (ms + 500) / 1000;
  return std::to_string(count) + (minutes ? " minute" : " second") + (count == 1 ? "" : "s");
}

int EnumOf(const CupsLibrary& cups, ipp_t* response, const char* name) {
  ipp_attribute_t* attribute = cups.ippFindAttribute(response, name, IPP_TAG_ENUM);
  return attribute != nullptr ? cups.ippGetInteger(attribute, 0) : 0;
}

/// One look at job `job_id` and its printer. False with `*failure` when the other end gave no
/// answer; `*untold` when it keeps no word of the job (it does not follow jobs, or has
/// forgotten this one): there is then nothing to follow. `*fingerprint` changes whenever the
/// job or the printer changes in any way.
bool LookAtJob(const CupsLibrary& cups, Connection& connection, const Endpoint& endpoint,
               int job_id, JobSnapshot* snapshot, std::string* fingerprint, bool* untold,
               Failure* failure) {
  ipp_t* request = NewRequest(cups, IPP_OP_GET_JOB_ATTRIBUTES, endpoint.uri);
  cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                     static_cast<int>(std::size(kJobAttributes)), nullptr, kJobAttributes);
  ipp_t* job = cups.cupsDoRequest(connection.http(), request, endpoint.resource.c_str());
  if (job == nullptr) {
    *failure = connection.Explain(nullptr);
    return false;
  }
  connection.Progress();
  const ipp_status_t status = cups.ippGetStatusCode(job);
  *untold = !IsSuccessful(status);
  if (*untold) {
    cups.ippDelete(job);
    return true;
  }
  const auto first = [&](ipp_t* response, const char* name) {
    std::vector<std::string> values = Strings(cups, response, name);
    return values.empty() ? std::string() : values[0];
  };
  snapshot->job_state = EnumOf(cups, job, "job-state");
  snapshot->job_reasons = Strings(cups, job, "job-state-reasons");
  snapshot->job_message = first(job, "job-printer-state-message");
  if (snapshot->job_message.empty()) snapshot->job_message = first(job, "job-state-message");
  for (const char* counter : {"job-impressions-completed", "job-media-sheets-completed"}) {
    ipp_attribute_t* attribute = cups.ippFindAttribute(job, counter, IPP_TAG_INTEGER);
    if (attribute != nullptr) *fingerprint += std::to_string(cups.ippGetInteger(attribute, 0));
    *fingerprint += ',';
  }
  cups.ippDelete(job);

  request = NewRequest(cups, IPP_OP_GET_PRINTER_ATTRIBUTES, endpoint.uri);
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                     static_cast<int>(std::size(kPrinterStateAttributes)), nullptr,
                     kPrinterStateAttributes);
  ipp_t* printer = cups.cupsDoRequest(connection.http(), request, endpoint.resource.c_str());
  if (printer == nullptr) {
    *failure = connection.Explain(nullptr);
    return false;
  }
  connection.Progress();
  if (IsSuccessful(cups.ippGetStatusCode(printer))) {
    snapshot->printer_state = EnumOf(cups, printer, "printer-state");
    snapshot->printer_reasons = Strings(cups, printer, "printer-state-reasons");
    snapshot->printer_message = first(printer, "printer-state-message");
  }
  cups.ippDelete(printer);
  *fingerprint += std::to_string(snapshot->job_state) + "," + snapshot->job_message + "," +
                  std::to_string(snapshot->printer_state) + "," + snapshot->printer_message;
  for (const auto* reasons : {&snapshot->job_reasons, &snapshot->printer_reasons}) {
    for (const std::string& reason : *reasons) *fingerprint += "," + reason;
  }
  return true;
}

/// "Error 27: " and so on, for a printer error told after the dialogue.
std::string ErrorNumber(PrinterStatus status) {
  return "Error " + std::to_string(PrinterErrorNumber(status)) + ": ";
}

/// Why a queue cannot take what a destination of `kind` sends it, or empty when it can: raw
/// bytes to a queue that converts documents for a driverless printer are dropped by its filter
/// ("Unable to add document"), a PDF to a raw queue is printed as its source text.
std::string WrongQueueKind(Kind kind, const std::string& queue, const PrinterFacts& facts) {
  std::string model = facts.make_and_model;
  for (char& c : model) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool raw = model == "local raw printer";
  const bool driverless = model.find("ipp everywhere") != std::string::npos ||
                          model.find("driverless") != std::string::npos;
  if (kind == Kind::kRawQueue && driverless) {
    return "the queue " + queue + " is for a driverless printer (" + facts.make_and_model +
           "), which cannot take the DeskJet's PCL as it is: use cups-pdf:" + queue +
           ", which sends the drawn pages";
  }
  if (kind == Kind::kDrawnQueue && raw) {
    return "the queue " + queue +
           " is raw: it would print the PDF's source as text; use cups:" + queue +
           " when it leads to a DeskJet, or a queue with a driver for the printer";
  }
  return "";
}

// ---- The destination ----

class IppDestination : public JobDestination {
 public:
  IppDestination(Kind kind, std::string name, std::string queue, Endpoint endpoint,
                 std::string server, std::string title, RenderSettings settings, int timeout_ms,
                 int job_quiet_ms = kJobQuietMs)
      : kind_(kind),
        name_(std::move(name)),
        queue_(std::move(queue)),
        endpoint_(std::move(endpoint)),
        server_(std::move(server)),
        title_(std::move(title)),
        settings_(std::move(settings)),
        timeout_ms_(timeout_ms),
        job_quiet_ms_(job_quiet_ms) {}

  std::string Name() const override { return name_; }

  /// The printer's address as the user wrote it: a DNS-SD service is looked up from it.
  void SetAddress(IppAddress address) { address_ = std::move(address); }

  PrinterStatus Open(std::string* reason) override {
    // A raw queue is looked up when its job is sent.
    if (kind_ == Kind::kRawQueue) return PrinterStatus::kOk;
    Failure failure;
    if (!Ask(&failure)) {
      if (signals::StopEndsWaits()) signals::ThrowIfStopRequested();
      *reason = failure.reason;
      return failure.status;
    }
    return PrinterStatus::kOk;
  }

  bool Deliver(std::string_view stream, const NoteLine& note, std::string* reason) override {
    Failure failure;
    if (kind_ == Kind::kRawQueue && !Ask(&failure)) {
      *reason = Refusal(failure);
      return false;
    }
    if (!trust_note_.empty()) note(name_ + ": " + trust_note_);
    Document document;
    if (!Draw(stream, note, &document, reason)) return false;
    if (document.empty()) return true;  // nothing on paper, as noted
    int job_id = 0;
    bool sent = false;
    // A printer busy with another job takes this one when it is done: ask again every second.
    for (bool told = false;; told = true) {
      failure = Failure{};
      Connection connection(*cups_, timeout_ms_);
      sent = connection.Open(endpoint_, &failure) &&
             PrintJob(*cups_, connection, endpoint_, title_, format_.mime, options_, document,
                      &job_id, &failure);
      if (sent || !failure.busy || signals::StopEndsWaits()) break;
      if (!told)
        note(name_ + ": the printer is busy with another job; the job waits (Ctrl-C gives up)");
      pollfd wake{signals::StopWakeFd(), POLLIN, 0};
      poll(&wake, wake.fd >= 0 ? 1 : 0, 1000);
    }
    if (!sent) {
      *reason = Refusal(failure);
      return false;
    }
    const std::string printer = !queue_.empty()        ? queue_
                                : !facts_.name.empty() ? facts_.name
                                                       : endpoint_.host;
    note(RequestId(printer, job_id));
    return Follow(job_id, printer + "-" + std::to_string(job_id), note, reason);
  }

  void SetWaitNotice(terminal::WaitNotice* notice) override { wait_notice_ = notice; }

  /// Asked at start: false with `*failure` when the printer or scheduler answered that the
  /// setting cannot work; true also when it did not answer (it may be switched on later).
  bool CheckAtStart(Failure* failure) {
    if (Ask(failure, false) || !failure->setting) return true;
    return false;
  }

 private:
  // Follows the accepted job `job` (id `job_id`) until it is on paper: true when it was printed,
  // is held where it is by a setting (a paused queue), or the wait was stopped (said with
  // `note`); false with `*reason` when the printer reports it cannot print it. The wait is told
  // to the wait notice once it takes longer than a moment.
  bool Follow(int job_id, const std::string& job, const NoteLine& note, std::string* reason) {
    // A run stopped during its dialogue hands its job over and waits no more.
    if (job_id <= 0) return true;
    const bool at_once = signals::StopsAtOnce();
    if (!signals::LetStopEndWaitsAgain()) return true;
    const bool queue = kind_ != Kind::kPrinter;
    const std::string stays =
        "the job " + job + (queue ? " stays in its queue" : " stays at the printer");
    std::string shown;  // the notice on show
    const auto show = [&](const std::string& text) {
      if (text == shown || wait_notice_ == nullptr) return;
      if (!shown.empty()) wait_notice_->End();
      shown = text;
      if (!shown.empty()) wait_notice_->Begin(shown);
    };
    const auto started = Clock::now();
    auto answered_at = started;
    auto changed_at = started;
    std::string last_fingerprint;
    std::unique_ptr<Connection> connection;
    bool printed = true;
    auto look_every = kFirstLook;
    for (;;) {
      Failure failure;
      if (!connection) {
        connection = std::make_unique<Connection>(*cups_, timeout_ms_);
        if (!connection->Open(endpoint_, &failure)) connection.reset();
      }
      JobSnapshot snapshot;
      std::string fingerprint;
      bool untold = false;
      const bool looked =
          connection != nullptr && LookAtJob(*cups_, *connection, endpoint_, job_id, &snapshot,
                                             &fingerprint, &untold, &failure);
      const auto now = Clock::now();
      if (signals::StopEndsWaits()) break;
      if (!looked) {
        connection.reset();
        if (now - answered_at >= std::chrono::milliseconds(timeout_ms_)) {
          *reason = ErrorNumber(PrinterStatus::kTimeout) + failure.reason +
                    " while the job was printed; " + stays + " if the printer still has it";
          printed = false;
          break;
        }
      } else {
        answered_at = now;
        if (untold) break;
        const JobVerdict verdict = JudgeJob(snapshot);
        if (verdict.outcome == JobVerdict::Outcome::kPrinted) break;
        if (verdict.outcome == JobVerdict::Outcome::kHeld) {
          show("");
          note(name_ + ": " + verdict.why + "; " + stays + " and prints once it is let go" +
               (queue ? " (lpstat -o shows it)" : ""));
          break;
        }
        if (verdict.outcome == JobVerdict::Outcome::kFailed) {
          *reason = ErrorNumber(verdict.status) + verdict.why;
          if (verdict.stays) {
            *reason += "; " + stays + ": it prints once the printer is seen to" +
                       (queue ? " (cancel " + job + " drops it)" : "");
          }
          printed = false;
          break;
        }
        if (fingerprint != last_fingerprint) {
          last_fingerprint = fingerprint;
          changed_at = now;
        } else if (now - changed_at >= std::chrono::milliseconds(job_quiet_ms_)) {
          *reason = ErrorNumber(PrinterStatus::kTimeout) + "the job made no progress for " +
                    Lasting(job_quiet_ms_) + " (" + verdict.why + "); " + stays;
          printed = false;
          break;
        }
        if (now - started >= kNoticeAfter) {
          show(name_ + ": " + verdict.why + " (Ctrl-C stops waiting; " + stays + ")");
        }
      }
      pollfd wake{signals::StopWakeFd(), POLLIN, 0};
      poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(look_every.count()));
      look_every = std::min(look_every * 2, kLookEvery);
      if (signals::StopEndsWaits()) break;
    }
    show("");
    if (signals::StopEndsWaits() && printed && reason->empty()) {
      note(name_ + ": stopped waiting for the job to be printed; " + stays +
           (queue ? " (lpstat -o shows it, cancel " + job + " drops it)" : ""));
    }
    if (at_once) signals::StopAtOnceFromNowOn();
    return printed;
  }

  // Why a job was not accepted: a raw queue's in the scheduler's own words when it gave some;
  // the drawn pages are not kept.
  std::string Refusal(const Failure& failure) const {
    if (kind_ == Kind::kRawQueue) {
      return NotAccepted(failure.words.empty() ? failure.reason : failure.words);
    }
    return NotAccepted(failure.reason) + "; nothing was printed and nothing was kept";
  }

  // The document for the printer: the bytes themselves, or the pages drawn; left empty, with a
  // note, when the stream puts nothing on paper.
  bool Draw(std::string_view stream, const NoteLine& note, Document* document,
            std::string* reason) {
    if (format_.mime == kPclFormat || format_.mime == CUPS_FORMAT_RAW) {
      document->bytes = stream;
      return true;
    }
    const std::string paper_name = PrinterPaper(settings_.paper, facts_.media, facts_.media_ready);
    const render::Paper& paper = PaperOf(paper_name);
    AddMedia(paper_name);
    render::RenderSummary summary;
    std::string failed;
    try {
      if (format_.mime == kPdfFormat) {
        document->bytes = render_->render_pdf(stream, paper, settings_.fonts, &summary);
      } else {
        // Each page is encoded as it is drawn and kept in a file until the job is sent (the
        // page count in every page's header is known only at the end): memory holds a page or
        // two, whatever the count.
        document->spool = std::make_unique<SpoolFile>();
        SpoolFile& spool = *document->spool;
        if (!spool.Open(SpoolFolder())) {
          failed = spool.error();
        } else {
          const render::PwgPageKind kind{format_.dpi, format_.raster_type, MediaName(paper_name)};
          render_->render_pwg_raster(stream, paper, settings_.fonts, kind, /*threads=*/0,
                                     kJobPictureBudget, spool, &summary, &failed);
          if (!spool.error().empty()) failed = spool.error();
        }
      }
    } catch (const std::bad_alloc&) {
      failed = "there was not enough memory to draw the pages";
    }
    if (!settings_.paper.note.empty()) note(name_ + ": " + settings_.paper.note);
    for (const std::string& line : OutsideNotes(summary, name_)) note(line);
    NoteOutsideMargins(stream, paper, summary, note);
    // The run draws no more: its font caches go now, so that leak checkers see a clean exit.
    render_->release_font_caches();
    if (!failed.empty()) {
      document->Clear();
      *reason = failed + "; nothing was printed and nothing was kept";
      return false;
    }
    for (const std::string& line : UnknownFontNotes(summary, settings_)) note(line);
    if (summary.pages.empty()) {
      note(name_ + ": no page: the stream puts nothing on paper; no job was sent");
      document->Clear();
      return true;
    }
    if (document->empty()) {
      *reason = "the pages could not be drawn; nothing was printed and nothing was kept";
      return false;
    }
    return true;
  }

  // The job's paper, unless the user's options for the queue name one; only a paper the
  // printer names, as one that it does not know fails the job.
  void AddMedia(const std::string& paper_name) {
    for (const auto& [option, value] : options_) {
      if (option == "media" || option == "PageSize" || option == "media-col") return;
    }
    const std::string media = MediaName(paper_name);
    const auto names = [&](const std::vector<std::string>& list) {
      return std::find(list.begin(), list.end(), media) != list.end();
    };
    if (media == facts_.media || names(facts_.media_ready) || names(facts_.media_supported)) {
      options_.emplace_back("media", media);
    }
  }

  // What falls outside the printable area of the printer's margins, where these are wider than
  // the DeskJet's: the stream is drawn again with the wider strips, only for its summary.
  void NoteOutsideMargins(std::string_view stream, const render::Paper& paper,
                          const render::RenderSummary& drawn, const NoteLine& note) {
    bool wider = false;
    const render::Paper within = WithMargins(paper, facts_.margins, &wider);
    if (!wider || drawn.pages.empty()) return;
    render::RenderSummary summary;
    render_->summarise(stream, within, settings_.fonts, &summary);
    for (size_t i = 0; i < summary.pages.size() && i < drawn.pages.size(); ++i) {
      // Only what the DeskJet's own area does not already lose.
      if (summary.pages[i].outside == drawn.pages[i].outside) summary.pages[i].outside.clear();
    }
    const auto mm = [](int hundredths) {
      std::string text = std::to_string(hundredths / 100) + "." +
                         std::to_string(hundredths % 100 / 10) + std::to_string(hundredths % 10);
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
      return text;
    };
    const Margins& m = facts_.margins;
    const std::string area = "the printer's margins (top " + mm(std::max(m.top, 0)) +
                             " mm, bottom " + mm(std::max(m.bottom, 0)) + " mm, left " +
                             mm(std::max(m.left, 0)) + " mm, right " + mm(std::max(m.right, 0)) +
                             " mm)";
    for (const std::string& line : OutsideNotes(summary, name_, area)) note(line);
  }

  // Finds the printer or queue and asks what it takes.
  // `draw`: also load what draws the pages; false for the check at start, which asks instead
  // whether the printer or queue would take a job (WouldTakeAJob).
  bool Ask(Failure* failure, bool draw = true) {
    std::string message;
    cups_ = LoadCupsLibrary(&message);
    if (cups_ == nullptr) {
      *failure = {PrinterStatus::kIoError, message, "", false};
      return false;
    }
    const CupsLibrary& cups = *cups_;
    if (kind_ != Kind::kPrinter) endpoint_ = SchedulerEndpoint(cups, server_);
    if (!address_.service_uri.empty() && endpoint_.host == address_.host &&
        !ResolveService(cups, address_, timeout_ms_, &endpoint_, failure)) {
      return false;
    }
    Connection connection(cups, timeout_ms_);
    if (!connection.Open(endpoint_, failure)) return false;
    trust_note_ = connection.trust_note();
    if (kind_ == Kind::kPrinter) {
      if (!AskFacts(cups, connection, endpoint_, &facts_, failure)) return false;
    } else {
      FoundQueue found;
      if (!FindQueue(cups, connection, queue_, &endpoint_, &found, failure)) return false;
      queue_ = std::move(found.name);
      options_ = std::move(found.options);
      facts_ = std::move(found.facts);
    }
    if (!facts_.accepting) {
      failure->reason = DoesNotAcceptJobs(endpoint_, queue_, facts_.state_message);
      return false;
    }
    if (kind_ != Kind::kPrinter) {
      failure->reason = WrongQueueKind(kind_, queue_, facts_);
      failure->setting = !failure->reason.empty();
      if (failure->setting) return false;
    }
    if (kind_ == Kind::kRawQueue) {
      format_ = {CUPS_FORMAT_RAW};
      return draw || WouldTakeAJob(cups, connection, failure);
    }
    if (!ChooseJobFormat(facts_, kind_ == Kind::kDrawnQueue, &format_, &failure->reason)) {
      failure->setting = true;
      return false;
    }
    if (!draw) return WouldTakeAJob(cups, connection, failure);
    if (format_.mime == kPclFormat) return true;
    render_ = LoadRenderModule(&failure->reason);
    return render_ != nullptr;
  }

  // Whether the printer or queue, which answered what it takes, would take a job: asked with
  // Validate-Job, as a printer may answer questions on any path and from anyone but jobs only
  // on its own path and from users it knows. A printer that does not list the operation, or
  // gives no definite answer (no such operation, no answer in time), is judged by the URIs it
  // lists (PathFault) instead. False with `*failure` (a setting that cannot work) only on a
  // definite answer: no printer there, a user name and password wanted.
  bool WouldTakeAJob(const CupsLibrary& cups, Connection& connection, Failure* failure) {
    const bool tls = endpoint_.encryption == HTTP_ENCRYPTION_ALWAYS;
    if (facts_.validates_jobs) {
      Failure refused;
      bool not_found = false;
      if (ValidateJob(cups, connection, endpoint_, &refused, &not_found)) return true;
      if (refused.setting) {
        // No printer on this path: said with the paths the printer does list.
        const std::string listed =
            kind_ == Kind::kPrinter && not_found ? PathFault(facts_, endpoint_.resource, tls) : "";
        if (!listed.empty() && listed != AsksForAPassword("the printer")) refused.reason = listed;
        *failure = std::move(refused);
        return false;
      }
    }
    if (kind_ != Kind::kPrinter) return true;
    failure->reason = PathFault(facts_, endpoint_.resource, tls);
    failure->setting = !failure->reason.empty();
    return !failure->setting;
  }

  Kind kind_;
  std::string name_;
  std::string queue_;  // a queue as named, then its own name once found
  Endpoint endpoint_;
  std::string server_;  // a queue's scheduler when not the one the system uses
  std::string title_;
  RenderSettings settings_;
  int timeout_ms_;
  int job_quiet_ms_;  // how long a followed job may stay as it is
  const CupsLibrary* cups_ = nullptr;
  const render::RenderModule* render_ = nullptr;
  std::vector<std::pair<std::string, std::string>> options_;  // a queue's, from lpoptions
  PrinterFacts facts_;
  JobFormat format_;
  terminal::WaitNotice* wait_notice_ = nullptr;
  IppAddress address_;      // a printer's, as the user wrote it
  std::string trust_note_;  // said with the job: a certificate seen for the first time
};

bool CheckAtStart(IppDestination& destination, std::string* why) {
  Failure failure;
  if (destination.CheckAtStart(&failure)) return true;
  *why = failure.reason;
  return false;
}

/// Where an ipp:// or ipps:// printer at `address` is reached.
Endpoint PrinterEndpoint(const IppAddress& address, bool check_certificate) {
  Endpoint endpoint;
  endpoint.host = address.host;
  endpoint.port = address.port;
  endpoint.encryption = address.tls ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
  endpoint.check_certificate = check_certificate;
  endpoint.resource = address.resource;
  endpoint.uri = address.uri;
  return endpoint;
}

}  // namespace

bool HaveCups() { return true; }

bool CheckIppPrinterAtStart(const std::string& name, const IppAddress& address, std::string* why,
                            int wait_ms) {
  // The certificate of an ipps:// printer is judged, and remembered on first use, by the job's
  // own connection.
  IppDestination destination(Kind::kPrinter, name, "",
                             PrinterEndpoint(address, /*check_certificate=*/false), "", "",
                             RenderSettings{}, wait_ms);
  return CheckAtStart(destination, why);
}

bool CheckCupsQueueAtStart(const std::string& queue, bool drawn, std::string* why, int wait_ms) {
  IppDestination destination(drawn ? Kind::kDrawnQueue : Kind::kRawQueue, "", queue, Endpoint{}, "",
                             "", RenderSettings{}, wait_ms);
  return CheckAtStart(destination, why);
}

std::unique_ptr<JobDestination> MakeIppDestination(std::string name, IppAddress address,
                                                   std::string title, RenderSettings settings,
                                                   int timeout_ms, int job_quiet_ms) {
  auto destination = std::make_unique<IppDestination>(
      Kind::kPrinter, std::move(name), "", PrinterEndpoint(address, address.tls), "",
      std::move(title), std::move(settings), timeout_ms, job_quiet_ms);
  destination->SetAddress(std::move(address));
  return destination;
}

std::unique_ptr<JobDestination> MakeCupsPdfDestination(std::string queue, std::string title,
                                                       RenderSettings settings, int timeout_ms) {
  std::string name = "cups-pdf:" + queue;
  return std::make_unique<IppDestination>(Kind::kDrawnQueue, std::move(name), std::move(queue),
                                          Endpoint{}, "", std::move(title), std::move(settings),
                                          timeout_ms);
}

std::unique_ptr<JobDestination> MakeCupsRawDestination(std::string queue, std::string title,
                                                       std::string server, int timeout_ms) {
  std::string name = queue.empty() ? "cups: (the default queue)" : "cups:" + queue;
  return std::make_unique<IppDestination>(Kind::kRawQueue, std::move(name), std::move(queue),
                                          Endpoint{}, std::move(server), std::move(title),
                                          RenderSettings{}, timeout_ms);
}

}  // namespace talven::printers
