#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/printers/paper_size.h"
#include "render/pwg_raster.h"

namespace talven::printers {

/// A printer spoken to over IPP: "ipp://HOST[:PORT]/PATH", or "ipps://..." over TLS; the port
/// 631 when none is given, the path "/ipp/print" (IPP Everywhere's) when none is given; an IPv6
/// address goes in brackets. The options of CUPS's ipp backend after a '?' (compression,
/// contimeout, encryption, snmp, uuid, version, waitjob, waitprinter, joined by '&'), as `lpinfo
/// -v` and `lpstat -v` write device URIs, are taken and ignored; any other option is refused.
struct IppAddress {
  bool tls = false;
  std::string host;
  int port = 631;
  std::string resource;
  std::string uri;                           ///< the printer's URI in requests
  std::vector<std::string> ignored_options;  ///< CUPS's backend options the address carried
  /// For a host that is a DNS-SD service ("NAME._ipp._tcp.local", NAME percent-encoded): the
  /// address as written, to look the service up; empty for a host name or address.
  std::string service_uri;
};

/// Reads an ipp:// or ipps:// target, or a dnssd:// one (a DNS-SD service of type _ipp or
/// _ipps, as CUPS's device URIs write it); false with `*error` saying why when it is not one.
/// User information ("USER:PASSWORD@" before the host) is refused, as these programs send none;
/// no message shows a password.
bool ParseIppAddress(std::string_view target, IppAddress* parsed, std::string* error);

/// What a printer says of itself that decides how a job is sent.
struct PrinterFacts {
  std::string name;                       ///< printer-name
  std::vector<std::string> formats;       ///< document-format-supported
  std::vector<int> raster_dpi;            ///< pwg-raster-document-resolution-supported, square only
  std::vector<std::string> raster_types;  ///< pwg-raster-document-type-supported
  std::string media;                      ///< media-default
  std::vector<std::string> media_ready;   ///< media-ready: the papers loaded
  std::vector<std::string> media_supported;  ///< media-supported
  Margins margins;        ///< media-col-default's margins, else the narrowest non-zero supported
  bool accepting = true;  ///< printer-is-accepting-jobs
  std::string state_message;                ///< printer-state-message
  std::string make_and_model;               ///< printer-make-and-model (a CUPS queue's driver)
  std::vector<std::string> uris;            ///< printer-uri-supported
  std::vector<std::string> authentication;  ///< uri-authentication-supported, one for each URI
  /// operations-supported lists Validate-Job, or the printer did not say
  bool validates_jobs = true;
};

/// Why the printer's own list of its URIs (printer-uri-supported, with uri-authentication-
/// supported beside it) says that jobs sent to `resource` over TLS (`tls`) or not cannot work,
/// or empty when it does not: the list names other paths only (paths compared without a
/// trailing '/' and regardless of case, as CUPS names its queues), or each URI of that path
/// wants a user name and password ("basic", "digest"). An empty list says nothing.
std::string PathFault(const PrinterFacts& facts, const std::string& resource, bool tls);

/// The cause said when a printer or scheduler wants a user name and password: `who` and these
/// words.
std::string AsksForAPassword(const std::string& who);

inline constexpr const char* kPclFormat = "application/vnd.hp-PCL";
inline constexpr const char* kPdfFormat = "application/pdf";
inline constexpr const char* kPwgFormat = "image/pwg-raster";

/// How a job goes to a printer.
struct JobFormat {
  std::string mime;  ///< one of the three formats above
  int dpi = 0;       ///< for PWG raster
  render::PwgType raster_type = render::PwgType::kBlack1;
};

/// The printer's own language when it takes it (not when `render` is set), else PDF, else PWG
/// raster, 1-bit before 8-bit grey before 8-bit colour (sRGB), at the lowest listed resolution of
/// 300 dpi or more (else the highest), at most 600 dpi. False with `*why` when the printer takes
/// none of them.
bool ChooseJobFormat(const PrinterFacts& facts, bool render, JobFormat* format, std::string* why);

}  // namespace talven::printers
