#pragma once

#include <string>

#include "platform/printers/cups_library.h"

namespace talven::printers {

/// Looks up the printer that the DNS-SD service of `service_uri` ("ipp://NAME._ipp._tcp.local/",
/// "ipps://NAME._ipps._tcp.local/") announces, through libcups and Avahi, within `timeout_ms`;
/// its address as an ipp:// or ipps:// URI with a host and port in `*resolved`, or false when
/// the service is not found.
bool ResolveDnsSdService(const CupsLibrary& cups, const std::string& service_uri, int timeout_ms,
                         std::string* resolved);

}  // namespace talven::printers
