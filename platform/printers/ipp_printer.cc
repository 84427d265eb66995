// Printers spoken to over IPP through libcups's IPP functions, each request on a connection of
// our own with a time limit, never the default connection (which waits without end).
#include "platform/printers/ipp_printer.h"

#include <poll.h>

#include <chrono>
#include <cstring>

#include "platform/printers/cups_library.h"
#include "platform/printers/pwg_raster.h"
#include "platform/printers/render_module_loader.h"
#include "platform/signals/stop_request.h"

namespace talven::printers {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kChunk = 64 * 1024;

const char* const kWantedAttributes[] = {
    "printer-name",
    "document-format-supported",
    "pwg-raster-document-resolution-supported",
    "pwg-raster-document-type-supported",
    "media-default",
    "printer-is-accepting-jobs",
    "printer-state-message",
};

/// Where the requests go.
struct Endpoint {
  std::string host;  // a name, an address or a local socket's path
  int port = 631;
  bool tls = false;
  std::string resource;
  std::string uri;
};

/// What went wrong with a request, and the printer error it is at the first statement.
struct Failure {
  PrinterStatus status = PrinterStatus::kIoError;
  std::string reason;
  bool busy = false;  ///< the printer is busy with another job: asking again may work
};

/// One connection with its deadline: every wait for the printer gives up once `timeout_ms`
/// pass without progress, or at once on a stop signal.
class Connection {
 public:
  Connection(const CupsLibrary& cups, int timeout_ms) : cups_(cups), timeout_ms_(timeout_ms) {}
  ~Connection() {
    if (http_ != nullptr) cups_.httpClose(http_);
  }

  bool Open(const Endpoint& endpoint, Failure* failure) {
    Restart();
    http_ = cups_.httpConnect2(endpoint.host.c_str(), endpoint.port, nullptr, AF_UNSPEC,
                               endpoint.tls ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED,
                               1, timeout_ms_, nullptr);
    if (http_ == nullptr) {
      const int error = errno;
      failure->status = PrinterStatus::kTimeout;
      failure->reason = "the printer cannot be reached (" +
                        std::string(error ? std::strerror(error) : "no connection") + ")";
      return false;
    }
    cups_.httpSetTimeout(http_, 0.25, &Connection::OnIdle, this);
    return true;
  }

  http_t* http() const { return http_; }

  /// Starts the time limit again: progress was made.
  void Restart() { deadline_ = Clock::now() + std::chrono::milliseconds(timeout_ms_); }

  /// The failure of the last request that gave no good answer (`http_status`: what the
  /// printer said to the request itself, when known).
  Failure Explain(ipp_t* response, http_status_t http_status = HTTP_STATUS_NONE) const {
    if (stopped_) return {PrinterStatus::kIoError, "stopped before the printer answered"};
    if (timed_out_) {
      return {PrinterStatus::kTimeout, "the printer did not answer within " +
                                           std::to_string(timeout_ms_ / 1000) + " seconds"};
    }
    const ipp_status_t status =
        response != nullptr ? cups_.ippGetStatusCode(response) : cups_.cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_AUTHENTICATED || status == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
        status == IPP_STATUS_ERROR_FORBIDDEN ||
        status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED ||
        http_status == HTTP_STATUS_UNAUTHORIZED || http_status == HTTP_STATUS_FORBIDDEN) {
      return {PrinterStatus::kIoError,
              "the printer asks for a user name and password, which these programs cannot "
              "give"};
    }
    const char* text = cups_.cupsLastErrorString();
    std::string why = text && *text ? text : cups_.ippErrorString(status);
    while (!why.empty() && why.back() == '.') why.pop_back();
    if (status == IPP_STATUS_ERROR_BUSY)
      return {PrinterStatus::kIoError, "the printer is busy", true};
    if (response == nullptr) {
      // libcups leaves no message when the printer simply closed the connection.
      if (why.empty() || why == "Success") why = "the connection was closed";
      return {PrinterStatus::kIoError, "no answer from the printer: " + why};
    }
    return {PrinterStatus::kIoError, "the printer refused: " + why};
  }

  bool stopped() const { return stopped_; }

 private:
  static int OnIdle(http_t*, void* data) {
    auto* self = static_cast<Connection*>(data);
    if (signals::StopEndsWaits()) {
      self->stopped_ = true;
      return 0;
    }
    if (Clock::now() >= self->deadline_) {
      self->timed_out_ = true;
      return 0;
    }
    return 1;
  }

  const CupsLibrary& cups_;
  int timeout_ms_;
  http_t* http_ = nullptr;
  Clock::time_point deadline_;
  bool stopped_ = false;
  bool timed_out_ = false;
};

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
  facts.state_message = first("printer-state-message");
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
  return facts;
}

class IppDestination : public JobDestination {
 public:
  IppDestination(std::string name, std::string queue, Endpoint endpoint, bool cups_queue,
                 std::string title, RenderSettings settings, int timeout_ms)
      : name_(std::move(name)),
        queue_(std::move(queue)),
        endpoint_(std::move(endpoint)),
        cups_queue_(cups_queue),
        title_(std::move(title)),
        settings_(std::move(settings)),
        timeout_ms_(timeout_ms) {}

  std::string Name() const override { return name_; }

  PrinterStatus Open(std::string* reason) override {
    Failure failure;
    if (!Ask(&failure)) {
      if (signals::StopEndsWaits()) signals::ThrowIfStopRequested();
      *reason = failure.reason;
      return failure.status;
    }
    return PrinterStatus::kOk;
  }

  bool Deliver(std::string_view stream, const NoteLine& note, std::string* reason) override {
    std::string document;
    if (format_.mime == kPclFormat) {
      document = stream;
    } else {
      const render::Paper& paper = IsA4(facts_.media) ? render::kA4 : render::kLetter;
      render::RenderSummary summary;
      if (format_.mime == kPdfFormat) {
        document = render_->render_pdf(stream, paper, settings_.fonts, &summary);
      } else {
        document = EncodePwgRaster(
            render_->render_grey(stream, paper, settings_.fonts, format_.dpi, &summary),
            format_.dpi, format_.raster_type,
            IsA4(facts_.media) ? "iso_a4_210x297mm" : "na_letter_8.5x11in");
      }
      // The run draws once: its font caches go now, so that leak checkers see a clean exit.
      render_->release_font_caches();
      for (const std::string& line : UnknownFontNotes(summary, settings_)) note(line);
      if (summary.pages.empty()) {
        note(name_ + ": no page: the stream puts nothing on paper; no job was sent");
        return true;
      }
      if (document.empty()) {
        *reason = "the pages could not be drawn; nothing was printed and nothing was kept";
        return false;
      }
    }
    Failure failure;
    int job_id = 0;
    bool sent = false;
    // A printer busy with another job takes this one when it is done: ask again every second.
    for (bool told = false;; told = true) {
      failure = Failure{};
      sent = Send(document, &job_id, &failure);
      if (sent || !failure.busy || signals::StopEndsWaits()) break;
      if (!told)
        note(name_ + ": the printer is busy with another job; the job waits (Ctrl-C gives up)");
      pollfd wake{signals::StopWakeFd(), POLLIN, 0};
      poll(&wake, wake.fd >= 0 ? 1 : 0, 1000);
    }
    if (!sent) {
      *reason = "the print job was not accepted: " + failure.reason +
                "; nothing was printed and nothing was kept";
      return false;
    }
    const std::string printer = !queue_.empty()        ? queue_
                                : !facts_.name.empty() ? facts_.name
                                                       : endpoint_.host;
    note("request id is " + printer + "-" + std::to_string(job_id) + " (1 file(s))");
    return true;
  }

 private:
  // Finds the printer and asks what it takes.
  bool Ask(Failure* failure) {
    std::string message;
    cups_ = LoadCupsLibrary(&message);
    if (cups_ == nullptr) {
      *failure = {PrinterStatus::kIoError, message};
      return false;
    }
    const CupsLibrary& cups = *cups_;
    Connection connection(cups, timeout_ms_);
    if (cups_queue_) {
      endpoint_.host = cups.cupsServer();
      endpoint_.port = cups.ippPort();
    }
    if (!connection.Open(endpoint_, failure)) {
      if (cups_queue_) {
        failure->reason = "the CUPS scheduler at " + endpoint_.host + " cannot be reached";
      }
      return false;
    }
    if (cups_queue_ && !FindQueue(connection, failure)) return false;
    if (cups_queue_) {
      endpoint_.resource = "/printers/" + queue_;
      endpoint_.uri = "ipp://localhost/printers/" + queue_;
    }
    ipp_t* request = NewRequest(cups, IPP_OP_GET_PRINTER_ATTRIBUTES, endpoint_.uri);
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(std::size(kWantedAttributes)), nullptr, kWantedAttributes);
    ipp_t* response = cups.cupsDoRequest(connection.http(), request, endpoint_.resource.c_str());
    if (!Succeeded(cups, response)) {
      *failure = connection.Explain(response);
      cups.ippDelete(response);
      return false;
    }
    facts_ = FactsOf(cups, response);
    cups.ippDelete(response);
    if (!facts_.accepting) {
      failure->reason = "the printer does not accept jobs" +
                        (facts_.state_message.empty() ? "" : " (" + facts_.state_message + ")");
      return false;
    }
    if (!ChooseJobFormat(facts_, cups_queue_, &format_, &failure->reason)) return false;
    if (format_.mime == kPclFormat) return true;
    render_ = LoadRenderModule(&failure->reason);
    return render_ != nullptr;
  }

  // The queue (QUEUE, QUEUE/INSTANCE, or empty for the default) as lpoptions and the
  // scheduler describe it: its name and the user's options for it.
  bool FindQueue(Connection& connection, Failure* failure) {
    const CupsLibrary& cups = *cups_;
    const size_t slash = queue_.find('/');
    const std::string name = queue_.substr(0, slash);
    const std::string instance = slash == std::string::npos ? "" : queue_.substr(slash + 1);
    cups_dest_t* dest =
        cups.cupsGetNamedDest(connection.http(), name.empty() ? nullptr : name.c_str(),
                              instance.empty() ? nullptr : instance.c_str());
    if (dest == nullptr) {
      *failure = connection.Explain(nullptr);
      if (failure->status != PrinterStatus::kTimeout) {
        failure->reason = name.empty() ? "there is no default queue" : "there is no such queue";
      }
      return false;
    }
    queue_ = dest->name;
    for (int i = 0; i < dest->num_options; ++i) {
      options_.emplace_back(dest->options[i].name, dest->options[i].value);
    }
    cups.cupsFreeDests(1, dest);
    return true;
  }

  bool Send(const std::string& document, int* job_id, Failure* failure) {
    const CupsLibrary& cups = *cups_;
    Connection connection(cups, timeout_ms_);
    if (!connection.Open(endpoint_, failure)) return false;
    ipp_t* request = NewRequest(cups, IPP_OP_PRINT_JOB, endpoint_.uri);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                      title_.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                      format_.mime.c_str());
    if (!options_.empty()) {
      std::vector<cups_option_t> options;
      for (auto& [name, value] : options_) options.push_back({name.data(), value.data()});
      // Only the job's own attributes (copies, media, sides...): the document's format is ours.
      cups.cupsEncodeOptions2(request, static_cast<int>(options.size()), options.data(),
                              IPP_TAG_JOB);
    }
    // The length is the whole body: the request's own encoding and the document after it.
    http_status_t status =
        cups.cupsSendRequest(connection.http(), request, endpoint_.resource.c_str(),
                             cups.ippLength(request) + document.size());
    for (size_t done = 0; status == HTTP_STATUS_CONTINUE && done < document.size();
         done += kChunk) {
      connection.Restart();
      status = cups.cupsWriteRequestData(connection.http(), document.data() + done,
                                         std::min(kChunk, document.size() - done));
    }
    cups.ippDelete(request);
    connection.Restart();
    ipp_t* response = status == HTTP_STATUS_CONTINUE
                          ? cups.cupsGetResponse(connection.http(), endpoint_.resource.c_str())
                          : nullptr;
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

  std::string name_;
  std::string queue_;
  Endpoint endpoint_;
  bool cups_queue_;
  std::string title_;
  RenderSettings settings_;
  int timeout_ms_;
  const CupsLibrary* cups_ = nullptr;
  const render::RenderModule* render_ = nullptr;
  std::vector<std::pair<std::string, std::string>> options_;  // a CUPS queue's, from lpoptions
  PrinterFacts facts_;
  JobFormat format_;
};

}  // namespace

std::unique_ptr<JobDestination> MakeIppDestination(std::string name, IppAddress address,
                                                   std::string title, RenderSettings settings,
                                                   int timeout_ms) {
  Endpoint endpoint{address.host, address.port, address.tls, address.resource, address.uri};
  return std::make_unique<IppDestination>(std::move(name), "", std::move(endpoint), false,
                                          std::move(title), std::move(settings), timeout_ms);
}

std::unique_ptr<JobDestination> MakeCupsPdfDestination(std::string queue, std::string title,
                                                       RenderSettings settings, int timeout_ms) {
  std::string name = "cups-pdf:" + queue;
  return std::make_unique<IppDestination>(std::move(name), std::move(queue), Endpoint{}, true,
                                          std::move(title), std::move(settings), timeout_ms);
}

}  // namespace talven::printers
