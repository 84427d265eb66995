#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/printers/cups_library.h"

namespace talven::printers {

/// Looks up the printer that the DNS-SD service of `service_uri` ("ipp://NAME._ipp._tcp.local/",
/// "ipps://NAME._ipps._tcp.local/") announces, within `timeout_ms`; its address as an ipp:// or
/// ipps:// URI with a host and port in `*resolved`, or false when the service is not found. It
/// asks Avahi's daemon itself (libcups would ask a CUPS scheduler to make a queue for a printer
/// it can drive, and waits long for one that takes only PCL), and libcups only where Avahi's
/// client library cannot be loaded.
bool ResolveDnsSdService(const CupsLibrary& cups, const std::string& service_uri, int timeout_ms,
                         std::string* resolved);

/// A printer that announces itself as an IPP service over DNS-SD.
struct AnnouncedPrinter {
  std::string service_uri;           ///< "ipps://NAME._ipps._tcp.DOMAIN/", ipps when it offers both
  std::string address_uri;           ///< where it answers: "ipps://HOST:PORT/PATH"
  std::string name;                  ///< the service's name, as the printer calls itself
  std::string model;                 ///< its make and model (the TXT record's "ty"), or empty
  std::vector<std::string> formats;  ///< what its TXT record's "pdl" names
};

/// The IPP printers (services _ipp._tcp and _ipps._tcp) that DNS-SD finds within `browse_ms`,
/// whatever formats they take, sorted by URI: it stops earlier once Avahi has nothing more to
/// give. False with `*error` when Avahi's client library cannot be loaded or its daemon does
/// not answer. The library (libavahi-client.so.3) is loaded on the first call.
bool BrowseIppPrinters(int browse_ms, std::vector<AnnouncedPrinter>* printers, std::string* error);

/// A DNS-SD service name in a URI: what is not a letter, a digit or one of "-._~" as %XX.
std::string EscapeServiceName(const std::string& name);

/// The service name that `text` writes, its %XX read back; false when a % is not followed by
/// two hexadecimal digits.
bool UnescapeServiceName(std::string_view text, std::string* name);

}  // namespace talven::printers
