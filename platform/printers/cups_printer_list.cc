// The listing of what the programs can print on (libcups): the scheduler's queues and the
// driverless printers on the network, each with the TALVEN_PRINTER value that reaches it.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/printers/cups_library.h"
#include "platform/printers/dnssd_service.h"
#include "platform/printers/ipp_target.h"
#include "platform/printers/printer_list.h"

namespace talven::printers {
namespace {

const char* const kQueueAttributes[] = {"printer-name", "printer-make-and-model",
                                        "document-format-supported", "printer-is-accepting-jobs"};

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool Contains(const std::string& text, const char* part) {
  return Lower(text).find(part) != std::string::npos;
}

bool TakesPcl(const std::vector<std::string>& formats) {
  return std::any_of(formats.begin(), formats.end(),
                     [](const std::string& format) { return Lower(format) == Lower(kPclFormat); });
}

using Http = std::unique_ptr<http_t, void (*)(http_t*)>;

// A connection that gives up once `timeout_ms` pass without an answer.
http_t* Connect(const CupsLibrary& cups, const std::string& host, int port,
                http_encryption_t encryption, int timeout_ms) {
  http_t* http =
      cups.httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, encryption, 1, timeout_ms, nullptr);
  if (http != nullptr) cups.httpSetTimeout(http, timeout_ms / 1000.0, nullptr, nullptr);
  return http;
}

std::vector<std::string> Strings(const CupsLibrary& cups, ipp_attribute_t* attribute) {
  std::vector<std::string> values;
  for (int i = 0; attribute != nullptr && i < cups.ippGetCount(attribute); ++i) {
    const char* value = cups.ippGetString(attribute, i, nullptr);
    if (value) values.emplace_back(value);
  }
  return values;
}

// The scheduler's queues, with the default one (as cups: takes it) said.
bool ListQueues(const CupsLibrary& cups, int timeout_ms, std::vector<ListedPrinter>* printers,
                std::vector<std::string>* notes) {
  const std::string server = cups.cupsServer();
  const std::string where =
      server.empty() || server[0] == '/' ? server : server + ":" + std::to_string(cups.ippPort());
  http_t* raw = Connect(cups, server, cups.ippPort(), cups.cupsEncryption(), timeout_ms);
  if (raw == nullptr) {
    notes->push_back("the CUPS scheduler at " + where + " cannot be reached: no queues listed");
    return false;
  }
  const auto close = [&cups](http_t* http) { cups.httpClose(http); };
  std::unique_ptr<http_t, decltype(close)> http(raw, close);
  std::string default_queue;
  if (cups_dest_t* dest = cups.cupsGetNamedDest(http.get(), nullptr, nullptr)) {
    default_queue = dest->name;
    cups.cupsFreeDests(1, dest);
  }
  ipp_t* request = cups.ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                    cups.cupsUser());
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                     static_cast<int>(std::size(kQueueAttributes)), nullptr, kQueueAttributes);
  ipp_t* response = cups.cupsDoRequest(http.get(), request, "/");
  if (response == nullptr || !IsSuccessful(cups.ippGetStatusCode(response))) {
    const char* why = cups.cupsLastErrorString();
    notes->push_back("the CUPS scheduler at " + where + " did not list its queues" +
                     (why && *why ? std::string(": ") + why : std::string()));
    cups.ippDelete(response);
    return false;
  }
  // The queues follow one another in the response, each in a group of its own.
  std::string name, model;
  std::vector<std::string> formats;
  bool accepting = true;
  const auto add = [&] {
    if (name.empty()) return;
    const bool raw_queue = model.empty() || Contains(model, "raw");
    const bool pcl =
        raw_queue || TakesPcl(formats) || Contains(model, "pcl") || Contains(model, "deskjet");
    ListedPrinter printer;
    printer.setting = (pcl ? "cups:" : "cups-pdf:") + name;
    printer.takes_pcl = pcl ? "yes" : "no";
    printer.description = "CUPS queue " + name + " (" +
                          (raw_queue ? std::string("raw: the bytes go unchanged") : model) + ")";
    if (name == default_queue) printer.description += ", the default (also cups:)";
    if (!accepting) printer.description += ", not accepting jobs";
    printers->push_back(printer);
    name.clear();
    model.clear();
    formats.clear();
    accepting = true;
  };
  for (ipp_attribute_t* a = cups.ippFirstAttribute(response); a != nullptr;
       a = cups.ippNextAttribute(response)) {
    const char* attribute = cups.ippGetName(a);
    if (attribute == nullptr) {
      add();
      continue;
    }
    if (std::strcmp(attribute, "printer-name") == 0) {
      name = cups.ippGetString(a, 0, nullptr);
    } else if (std::strcmp(attribute, "printer-make-and-model") == 0) {
      const char* value = cups.ippGetString(a, 0, nullptr);
      model = value ? value : "";
    } else if (std::strcmp(attribute, "document-format-supported") == 0) {
      formats = Strings(cups, a);
    } else if (std::strcmp(attribute, "printer-is-accepting-jobs") == 0) {
      accepting = cups.ippGetBoolean(a, 0) != 0;
    }
  }
  add();
  cups.ippDelete(response);
  return true;
}

struct Browsed {
  const CupsLibrary* cups;
  std::vector<std::pair<std::string, std::string>> found;  // device URI, name and model
};

int OnDestination(void* data, unsigned flags, cups_dest_t* dest) {
  auto* browsed = static_cast<Browsed*>(data);
  const CupsLibrary& cups = *browsed->cups;
  if (flags & CUPS_DEST_FLAGS_REMOVED) return 1;
  const char* type = cups.cupsGetOption("printer-type", dest->num_options, dest->options);
  const char* uri = cups.cupsGetOption("device-uri", dest->num_options, dest->options);
  if (type == nullptr || uri == nullptr ||
      !(std::strtoul(type, nullptr, 10) & CUPS_PRINTER_DISCOVERED)) {
    return 1;  // a queue of the scheduler, listed from it
  }
  const char* info = cups.cupsGetOption("printer-info", dest->num_options, dest->options);
  const char* model =
      cups.cupsGetOption("printer-make-and-model", dest->num_options, dest->options);
  std::string what = info ? info : dest->name;
  if (model && *model) what += " (" + std::string(model) + ")";
  browsed->found.emplace_back(uri, what);
  return 1;
}

// Whether the printer at `address_uri` (ipp://HOST:PORT/PATH) takes PCL: "yes", "no", or "?"
// when it did not answer.
std::string AskPclAt(const CupsLibrary& cups, const std::string& address_uri, int timeout_ms) {
  IppAddress address;
  std::string why;
  if (!ParseIppAddress(address_uri, &address, &why)) return "?";
  http_t* raw =
      Connect(cups, address.host, address.port,
              address.tls ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, timeout_ms);
  if (raw == nullptr) return "?";
  ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                    address.uri.c_str());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                    "document-format-supported");
  ipp_t* response = cups.cupsDoRequest(raw, request, address.resource.c_str());
  std::string answer = "?";
  if (response != nullptr && IsSuccessful(cups.ippGetStatusCode(response))) {
    answer = TakesPcl(Strings(
                 cups, cups.ippFindAttribute(response, "document-format-supported", IPP_TAG_ZERO)))
                 ? "yes"
                 : "no";
  }
  cups.ippDelete(response);
  cups.httpClose(raw);
  return answer;
}

// The same of the printer that the DNS-SD service of `service_uri` announces.
std::string AskPcl(const CupsLibrary& cups, const std::string& service_uri, int timeout_ms) {
  std::string resolved;
  if (!ResolveDnsSdService(cups, service_uri, timeout_ms, &resolved)) return "?";
  return AskPclAt(cups, resolved, timeout_ms);
}

}  // namespace

bool ListPrinters(int browse_ms, int timeout_ms, std::vector<ListedPrinter>* printers,
                  std::vector<std::string>* notes, std::string* error) {
  const CupsLibrary* cups = LoadCupsLibrary(error);
  if (cups == nullptr) return false;
  ListQueues(*cups, timeout_ms, printers, notes);
  // Avahi's own browsing finds every IPP printer; libcups's search leaves out those that take
  // neither PDF nor a raster format of its own (a printer of PCL only), so it is used only
  // where Avahi's client library cannot be.
  std::vector<AnnouncedPrinter> announced;
  std::string why;
  if (BrowseIppPrinters(browse_ms, &announced, &why)) {
    for (const AnnouncedPrinter& printer : announced) {
      std::string pcl = AskPclAt(*cups, printer.address_uri, timeout_ms);
      // A printer that does not answer is taken at its announcement's word.
      if (pcl == "?" && !printer.formats.empty()) pcl = TakesPcl(printer.formats) ? "yes" : "no";
      std::string what = printer.name;
      if (!printer.model.empty()) what += " (" + printer.model + ")";
      printers->push_back({printer.service_uri, pcl, "network printer " + what});
    }
    return true;
  }
  Browsed browsed{cups, {}};
  cups->cupsEnumDests(CUPS_DEST_FLAGS_NONE, browse_ms, nullptr, 0, 0, OnDestination, &browsed);
  std::sort(browsed.found.begin(), browsed.found.end());
  browsed.found.erase(std::unique(browsed.found.begin(), browsed.found.end()), browsed.found.end());
  for (const auto& [uri, what] : browsed.found) {
    printers->push_back({uri, AskPcl(*cups, uri, timeout_ms), "network printer " + what});
  }
  return true;
}

}  // namespace talven::printers
