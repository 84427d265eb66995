/*
 * Turns the printer address a user writes into the parts a connection needs, and decides from what
 * a printer says of itself whether and how a job can go to it. The parser peels the address in a
 * fixed order: scheme, options, path, user information, host and port, and then builds the URI for
 * requests from the pieces. The functions that take printer facts only compare lists already
 * fetched and send nothing themselves. No state is kept between calls, and a refusal comes back as
 * text to show the user.
 */
#include "platform/printers/ipp_target.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/printers/shown_setting.h"

namespace talven::printers {
namespace {

bool Has(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Shown in the message that refuses an option. IsCupsBackendOption compares against its own list,
// so a name added to one has to go into the other as well.
constexpr const char* kCupsBackendOptions =
    "compression, contimeout, encryption, snmp, uuid, version, waitjob, waitprinter";

bool IsCupsBackendOption(std::string_view name) {
  for (std::string_view known : {"compression", "contimeout", "encryption", "snmp", "uuid",
                                 "version", "waitjob", "waitprinter"}) {
    if (name == known) return true;
  }
  return false;
}

// A URI's scheme and its path as compared: without its query, without a trailing '/', in lower
// case; false when `uri` has no "SCHEME://".
bool SchemeAndPath(std::string_view uri, std::string* scheme, std::string* path) {
  const size_t colon = uri.find("://");
  if (colon == std::string_view::npos) return false;
  *scheme = std::string(uri.substr(0, colon));
  const size_t slash = uri.find('/', colon + 3);
  *path = slash == std::string_view::npos ? "" : std::string(uri.substr(slash));
  // find_first_of gives npos when there is no query, and erase throws for a start beyond the end;
  // the min makes that case erase nothing. "/ipp/print/?x=1" is cut to "/ipp/print/" here and to
  // "/ipp/print" by the loop below.
  path->erase(std::min(path->find_first_of("?#"), path->size()));
  while (!path->empty() && path->back() == '/') path->pop_back();
  for (std::string* text : {scheme, path}) {
    // tolower is undefined for negative values, so each char passes through unsigned char first.
    for (char& c : *text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return true;
}

}  // namespace

std::string AsksForAPassword(const std::string& who) {
  return who + " asks for a user name and password, which these programs cannot give";
}

// Sorts the listed URIs by index into those with the wanted path and the rest, then judges the
// first group by its authentication entries. URIs without "://" are skipped, so a list holding
// nothing else gives no fault, as an empty one does.
std::string PathFault(const PrinterFacts& facts, const std::string& resource, bool tls) {
  std::string wanted;
  std::string scheme;
  SchemeAndPath("ipp://host" + resource, &scheme, &wanted);
  std::vector<std::string> others;  // the paths listed, as the printer writes them
  std::vector<size_t> same_path;    // the URIs of the path asked for
  std::vector<size_t> same_scheme;  // ... and of the scheme asked for
  for (size_t i = 0; i < facts.uris.size(); ++i) {
    std::string path;
    if (!SchemeAndPath(facts.uris[i], &scheme, &path)) continue;
    if (path == wanted) {
      same_path.push_back(i);
      if (scheme == (tls ? "ipps" : "ipp")) same_scheme.push_back(i);
      continue;
    }
    const std::string_view uri = facts.uris[i];
    // The path is cut again from the unchanged URI because `path` is already in lower case. A URI
    // without a path is shown as "/".
    const size_t slash = uri.find('/', uri.find("://") + 3);
    std::string shown(slash == std::string_view::npos ? "/" : uri.substr(slash));
    if (!Has(others, shown)) others.push_back(std::move(shown));
  }
  if (same_path.empty()) {
    if (others.empty()) return "";
    std::string listed;
    for (const std::string& path : others) listed += (listed.empty() ? "" : ", ") + path;
    return "the printer has no print service at " + resource + " (its print service" +
           (others.size() > 1 ? "s are" : " is") + " at " + listed + ")";
  }
  // Entries of the scheme in use count first; those of the other scheme decide only when the path
  // is not listed under it. With `tls` set, an ipp URI with "none" and an ipps URI with "basic"
  // leave just the second, and the password message follows.
  const std::vector<size_t>& used = same_scheme.empty() ? same_path : same_scheme;
  for (size_t i : used) {
    // The authentication list runs parallel to the URIs. A missing entry proves nothing, and one
    // URI that wants neither basic nor digest is enough to let the job be tried, so either case
    // ends the check without a fault.
    if (i >= facts.authentication.size()) return "";
    const std::string& how = facts.authentication[i];
    if (how != "basic" && how != "digest") return "";
  }
  return AsksForAPassword("the printer");
}

// `*parsed` is written only after the last check, so a refused target leaves it as it was. The
// prefix tests rely on substr shortening its result for a short target instead of throwing, and
// match schemes in lower case only.
bool ParseIppAddress(std::string_view target, IppAddress* parsed, std::string* error) {
  IppAddress address;
  std::string_view rest;
  if (target.substr(0, 6) == "ipp://") {
    rest = target.substr(6);
  } else if (target.substr(0, 7) == "ipps://") {
    address.tls = true;
    rest = target.substr(7);
  } else if (target.substr(0, 8) == "dnssd://") {
    rest = target.substr(8);
    const std::string_view host = rest.substr(0, rest.find_first_of("/?"));
    // The dnssd scheme does not tell whether TLS is used, so the service type inside the host
    // decides.
    address.tls = host.find("._ipps._tcp.") != std::string_view::npos;
    if (!address.tls && host.find("._ipp._tcp.") == std::string_view::npos) {
      *error =
          "a dnssd:// printer is a service of the type _ipp or _ipps: "
          "dnssd://NAME._ipp._tcp.local/";
      return false;
    }
  } else {
    *error = "an IPP printer is written ipp://HOST[:PORT]/PATH or ipps://HOST[:PORT]/PATH";
    return false;
  }
  // The options of a device URI as CUPS writes it ("?waitjob=false&contimeout=30"): those of
  // CUPS's own ipp and dnssd backends are taken and have no effect here; any other is refused.
  const size_t query = rest.find('?');
  if (query != std::string_view::npos) {
    std::string_view options = rest.substr(query + 1);
    rest = rest.substr(0, query);
    while (!options.empty()) {
      // A '+' separates options as '&' does, and only the names are kept:
      // "waitjob=false&contimeout=30" records waitjob and contimeout. An empty option between two
      // separators is refused as unknown, while one separator at the end just ends the loop.
      const size_t end = options.find_first_of("&+");
      const std::string_view option = options.substr(0, end);
      const std::string_view name = option.substr(0, option.find('='));
      if (!IsCupsBackendOption(name)) {
        *error = "the address's option " + ShownSetting(option) +
                 " is not one CUPS's ipp backend takes (" + kCupsBackendOptions + ")";
        return false;
      }
      address.ignored_options.emplace_back(name);
      options = end == std::string_view::npos ? "" : options.substr(end + 1);
    }
  }
  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  address.resource =
      slash == std::string_view::npos ? "/ipp/print" : std::string(rest.substr(slash));
  // User information ("user:password@", up to the authority's last '@') is not sent to the
  // printer: it is refused, shown without its password, rather than read as host and port.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    *error = "the address's user information (" +
             ShownSetting("ipp://" + std::string(authority.substr(0, at + 1))).substr(6) +
             ") is not sent to printers: write the address without it";
    return false;
  }
  std::string_view port;
  // Brackets come first, since the colons inside an IPv6 address would otherwise be taken for the
  // start of the port. The host is stored without them.
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) {
      *error = "an IPv6 address needs its closing bracket";
      return false;
    }
    address.host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') {
      *error = "only a port may follow the address";
      return false;
    }
    if (!after.empty()) port = after.substr(1);
  } else {
    // An IPv6 address without brackets is split at its first colon, which leaves either an empty
    // host or a port text that is no number; both are refused below.
    const size_t colon = authority.find(':');
    address.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (address.host.empty()) {
    *error = "the printer's host name is missing";
    return false;
  }
  // Bytes from 127 up are refused too, so a name with other than ASCII letters has to be
  // percent-encoded.
  const auto bad = [](unsigned char c) { return c <= ' ' || c >= 127; };
  if (std::any_of(address.host.begin(), address.host.end(), bad) ||
      std::any_of(address.resource.begin(), address.resource.end(), bad) ||
      address.resource.find_first_of("?#") != std::string::npos) {
    *error = "the printer's address holds a blank, a control character, '?' or '#'";
    return false;
  }
  // The host is not empty here, so the authority has a last character. The test for a final ':'
  // sends "host:" to the number check, where the empty port fails instead of quietly becoming 631.
  if (!port.empty() || authority.back() == ':') {
    int value = 0;
    // from_chars stops at the first character that does not belong to the number, so its end is
    // compared as well: "631x" yields 631 but is refused.
    const auto [end, result] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (result != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
      *error = "the port must be a number from 1 to 65535";
      return false;
    }
    address.port = value;
  }
  for (const char* type : {"._ipp._tcp.", "._ipps._tcp."}) {
    const size_t at = address.host.find(type);
    if (at == std::string::npos || at == 0) continue;
    if (!port.empty()) {
      *error = "a printer's DNS-SD service has no port";
      return false;
    }
    address.service_uri = std::string(address.tls ? "ipps://" : "ipp://") + address.host + "/";
  }
  const bool ipv6 = address.host.find(':') != std::string::npos;
  address.uri = std::string(address.tls ? "ipps://" : "ipp://") +
                (ipv6 ? "[" + address.host + "]" : address.host) + ":" +
                std::to_string(address.port) + address.resource;
  *parsed = std::move(address);
  return true;
}

bool ChooseJobFormat(const PrinterFacts& facts, bool render, JobFormat* format, std::string* why) {
  if (!render && Has(facts.formats, kPclFormat)) {
    *format = {kPclFormat};
    return true;
  }
  if (Has(facts.formats, kPdfFormat)) {
    *format = {kPdfFormat};
    return true;
  }
  const bool black = Has(facts.raster_types, "black_1");
  const bool grey = Has(facts.raster_types, "sgray_8");
  const bool colour = Has(facts.raster_types, "srgb_8");
  if (Has(facts.formats, kPwgFormat) && (black || grey || colour) && !facts.raster_dpi.empty()) {
    std::vector<int> dpi = facts.raster_dpi;
    // lower_bound needs sorted input. From 600, 150 and 300 it finds 300; from 150 and 200 it
    // finds nothing, and the last and highest, 200, is used. The list is not empty here, so back()
    // has an element.
    std::sort(dpi.begin(), dpi.end());
    const auto at_least_300 = std::lower_bound(dpi.begin(), dpi.end(), 300);
    const int chosen = at_least_300 != dpi.end() ? *at_least_300 : dpi.back();
    if (chosen > 600) {
      *why = "the printer takes raster pages only at " + std::to_string(chosen) +
             " dpi or finer, more than these programs draw (600 dpi)";
      return false;
    }
    *format = {kPwgFormat, chosen,
               black  ? render::PwgType::kBlack1
               : grey ? render::PwgType::kGrey8
                      : render::PwgType::kSrgb8};
    return true;
  }
  std::string formats;
  for (const std::string& f : facts.formats) formats += (formats.empty() ? "" : ", ") + f;
  *why = "the printer takes none of the formats these programs send (" +
         std::string(render ? "" : std::string(kPclFormat) + ", ") + kPdfFormat + ", " +
         kPwgFormat + " in black_1, sgray_8 or srgb_8); it takes " +
         (formats.empty() ? std::string("nothing it names") : formats);
  return false;
}

}  // namespace talven::printers
