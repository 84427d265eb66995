#include "platform/printers/dnssd_service.h"

namespace talven::printers {

bool ResolveDnsSdService(const CupsLibrary& cups, const std::string& service_uri, int timeout_ms,
                         std::string* resolved) {
  cups_dest_t* dest = cups.cupsGetDestWithURI(nullptr, service_uri.c_str());
  if (dest == nullptr) return false;
  // The look-up puts the service's address in the destination's device-uri, then connects to
  // it: that connection is not the one the requests use.
  char resource[1024];
  http_t* http = cups.cupsConnectDest(dest, CUPS_DEST_FLAGS_NONE, timeout_ms, nullptr, resource,
                                      sizeof resource, nullptr, nullptr);
  if (http != nullptr) cups.httpClose(http);
  const char* uri = cups.cupsGetOption("device-uri", dest->num_options, dest->options);
  const bool found = uri != nullptr && service_uri != uri;
  if (found) *resolved = uri;
  cups.cupsFreeDests(1, dest);
  return found;
}

}  // namespace talven::printers
