/*
 * Finds IPP printers announced through DNS-SD and turns a service URI into one that names a host
 * and port. With Avahi, browsing and look-up both open a session and start browsers or resolvers,
 * whose callbacks fill a shared Browse record while the session's loop runs. Counters in that
 * record tell the loop how many answers are outstanding, and it ends when none are or when time is
 * up. Without Avahi's library or daemon, a look-up goes through libcups, while browsing reports an
 * error.
 */
#include "platform/printers/dnssd_service.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "platform/files/loaded_library.h"

#if __has_include(<avahi-client/lookup.h>)
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/strlst.h>
// Decided at build time by the headers alone; the library itself is loaded at run time and may
// still be absent then.
#define TALVEN_HAVE_AVAHI 1
#endif

namespace talven::printers {
namespace {

// The look-up through libcups, where Avahi's client library cannot be loaded.
bool ResolveWithCups(const CupsLibrary& cups, const std::string& service_uri, int timeout_ms,
                     std::string* resolved) {
  cups_dest_t* dest = cups.cupsGetDestWithURI(nullptr, service_uri.c_str());
  if (dest == nullptr) return false;
  // The look-up puts the service's address in the destination's device-uri, then connects to
  // it: that connection is not the one the requests use.
  char resource[1024];
  http_t* http = cups.cupsConnectDest(dest, CUPS_DEST_FLAGS_NONE, timeout_ms, nullptr, resource,
                                      sizeof resource, nullptr, nullptr);
  // The connection result does not matter: even when connecting failed, the look-up may have left
  // an address in the options.
  if (http != nullptr) cups.httpClose(http);
  const char* uri = cups.cupsGetOption("device-uri", dest->num_options, dest->options);
  // A device-uri equal to the service URI means that nothing was resolved. The text belongs to the
  // destination, so it is copied before cupsFreeDests.
  const bool found = uri != nullptr && service_uri != uri;
  if (found) *resolved = uri;
  cups.cupsFreeDests(1, dest);
  return found;
}

}  // namespace

// Percent-encodes what is not an unreserved URI character, byte by byte: "Lab A" becomes
// "Lab%20A", since 0x20 gives the digits 2 and 0. A UTF-8 letter becomes one escape for each of
// its bytes. UnescapeServiceName reverses it.
std::string EscapeServiceName(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : name) {
    // Where char is signed, a byte such as 0xC3 would be negative, and the shift would index
    // outside kHex.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
        std::strchr("-._~", c) != nullptr) {
      text += c;
    } else {
      text += '%';
      text += kHex[u >> 4];
      text += kHex[u & 15];
    }
  }
  return text;
}

// Accepts hex digits in either case: "%41" gives 4 * 16 + 1 = 65, the letter A. A cut-off or
// malformed escape such as "%4" returns false, and `name` then holds just the part decoded before
// it.
bool UnescapeServiceName(std::string_view text, std::string* name) {
  const auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  name->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *name += text[i];
      continue;
    }
    if (i + 2 >= text.size() || hex(text[i + 1]) < 0 || hex(text[i + 2]) < 0) return false;
    *name += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
    i += 2;
  }
  return true;
}

#ifdef TALVEN_HAVE_AVAHI
namespace {

// The one list of Avahi functions in use. It is expanded twice, into the members of AvahiLibrary
// and into the look-ups that fill them, so a function added here gets both.
#define TALVEN_AVAHI_FUNCTIONS(X)    \
  X(avahi_address_snprint)           \
  X(avahi_client_free)               \
  X(avahi_client_get_host_name_fqdn) \
  X(avahi_client_new)                \
  X(avahi_free)                      \
  X(avahi_service_browser_new)       \
  X(avahi_service_resolver_free)     \
  X(avahi_service_resolver_new)      \
  X(avahi_simple_poll_free)          \
  X(avahi_simple_poll_get)           \
  X(avahi_simple_poll_iterate)       \
  X(avahi_simple_poll_new)           \
  X(avahi_strerror)                  \
  X(avahi_string_list_find)          \
  X(avahi_string_list_get_pair)

struct AvahiLibrary {
// The type comes from Avahi's own header, so calls through the pointer are checked against the
// real signature.
#define TALVEN_AVAHI_MEMBER(name) decltype(&::name) name = nullptr;
  TALVEN_AVAHI_FUNCTIONS(TALVEN_AVAHI_MEMBER)
#undef TALVEN_AVAHI_MEMBER
};

// Loaded once, as libcups is (cups_library.h), and only by what looks for printers.
const AvahiLibrary* LoadAvahiLibrary(std::string* message) {
  static AvahiLibrary avahi;
  static std::string failure;
  // The initialiser runs once, even with several threads, and its outcome is final: after a
  // failure, later calls return the same message without trying again. Some pointers may be set by
  // then, which is why the caller gets nullptr and not a half-filled table.
  static const bool loaded = [] {
    files::LoadedLibraries library;
    if (!library.Load({"libavahi-client.so.3", "libavahi-common.so.3"}, "Avahi's client library",
                      &failure)) {
      return false;
    }
#define TALVEN_AVAHI_FIND(name) \
  if (!library.Find(#name, &avahi.name, &failure)) return false;
    TALVEN_AVAHI_FUNCTIONS(TALVEN_AVAHI_FIND)
#undef TALVEN_AVAHI_FIND
    return true;
  }();
  if (!loaded) *message = failure;
  return loaded ? &avahi : nullptr;
}

// A connection to Avahi's daemon with its loop, closed (with its browsers and resolvers) when
// it goes.
class AvahiSession {
 public:
  explicit AvahiSession(const AvahiLibrary& avahi) : avahi_(avahi) {}
  ~AvahiSession() {
    // The client works through the poll object's interface, so it has to go before the poll
    // object. Freeing it also releases resolvers that had not answered when time ran out.
    if (client_ != nullptr) avahi_.avahi_client_free(client_);
    if (poll_ != nullptr) avahi_.avahi_simple_poll_free(poll_);
  }
  AvahiSession(const AvahiSession&) = delete;
  AvahiSession& operator=(const AvahiSession&) = delete;

  // Must succeed before client() or RunWhile() is used. After a failure the destructor releases
  // whatever had been created.
  bool Open(std::string* error) {
    poll_ = avahi_.avahi_simple_poll_new();
    if (poll_ == nullptr) {
      *error = "Avahi's client library could not start";
      return false;
    }
    int failure = 0;
    // With no flags set, creation fails when the daemon is not running instead of waiting for it
    // to appear; callers rely on that to fall back or report the error.
    client_ = avahi_.avahi_client_new(avahi_.avahi_simple_poll_get(poll_),
                                      static_cast<AvahiClientFlags>(0), nullptr, nullptr, &failure);
    if (client_ == nullptr) {
      *error = std::string("the Avahi daemon does not answer: ") + avahi_.avahi_strerror(failure);
      return false;
    }
    return true;
  }

  AvahiClient* client() const { return client_; }

  /// Runs the loop while `busy()` is true, for `wait_ms` at most.
  template <typename Busy>
  void RunWhile(Busy busy, int wait_ms) {
    using Clock = std::chrono::steady_clock;
    // Fixed once for the whole run, so a steady flow of announcements cannot prolong the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    while (busy()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // One iteration sleeps until an event or the remaining time, then runs the callbacks; a
      // non-zero result means that the loop was told to quit or failed.
      if (left <= 0 || avahi_.avahi_simple_poll_iterate(poll_, static_cast<int>(left)) != 0) break;
    }
  }

 private:
  const AvahiLibrary& avahi_;
  AvahiSimplePoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
};

// What a browse or a look-up has found so far: each service once, whatever the interfaces and
// protocols it is seen on.
struct Browse {
  const AvahiLibrary* avahi = nullptr;
  AvahiClient* client = nullptr;
  int browsers_busy = 0;   // browsers that have not yet said "all for now"
  int resolvers_busy = 0;  // resolvers that have not yet answered
  std::map<std::pair<std::string, std::string>, bool> asked;  // (type, name@domain)
  // By name@domain: the printer, and whether it was seen as _ipps.
  std::map<std::string, std::pair<AnnouncedPrinter, bool>> found;
};

// Gives an empty string both for a missing key and for a key without a value. The pair's strings
// are allocated for the caller, hence the two avahi_free calls.
std::string TxtValue(const AvahiLibrary& avahi, AvahiStringList* txt, const char* key) {
  AvahiStringList* item = avahi.avahi_string_list_find(txt, key);
  if (item == nullptr) return "";
  char* name = nullptr;
  char* value = nullptr;
  size_t size = 0;
  std::string text;
  if (avahi.avahi_string_list_get_pair(item, &name, &value, &size) == 0) {
    if (value != nullptr) text.assign(value, size);
    avahi.avahi_free(name);
    avahi.avahi_free(value);
  }
  return text;
}

// Empty items are dropped: "a,,b" gives "a" and "b", and an empty list gives none. After the last
// item `comma` is the list's size, so `start` passes it and the loop ends.
std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) items.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

// Where a resolved service answers, as an ipp:// or ipps:// URI: a service of this machine at
// localhost (as libcups names it), another at its address; at an IPv6 link-local address,
// which would need its interface, by the host's name.
std::string AddressUri(const AvahiLibrary& avahi, AvahiClient* client, bool tls,
                       const char* host_name, const AvahiAddress* address, uint16_t port,
                       AvahiStringList* txt) {
  std::string host;
  const char* own_name = avahi.avahi_client_get_host_name_fqdn(client);
  // Both names come from Avahi, so a plain comparison is enough to recognise this machine.
  if (host_name != nullptr && own_name != nullptr && std::strcmp(host_name, own_name) == 0) {
    host = "localhost";
  } else if (address != nullptr) {
    char text[AVAHI_ADDRESS_STR_MAX] = "";
    avahi.avahi_address_snprint(text, sizeof text, address);
    host = text;
    if (address->proto == AVAHI_PROTO_INET6) {
      // An IPv6 address needs brackets in a URI, or its colons would run into the one before the
      // port.
      host = host.rfind("fe80:", 0) == 0 && host_name != nullptr ? host_name : "[" + host + "]";
    }
  }
  if (host.empty() && host_name != nullptr) host = host_name;
  // Drops the root dot of a fully qualified name, so "printer.local." becomes "printer.local".
  if (!host.empty() && host.back() == '.') host.pop_back();
  std::string path = TxtValue(avahi, txt, "rp");
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  return std::string(tls ? "ipps://" : "ipp://") + host + ":" + std::to_string(port) + "/" + path;
}

void OnResolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                AvahiResolverEvent event, const char* name, const char* type, const char* domain,
                const char* host_name, const AvahiAddress* address, uint16_t port,
                AvahiStringList* txt, AvahiLookupResultFlags, void* data) {
  auto* browse = static_cast<Browse*>(data);
  const AvahiLibrary& avahi = *browse->avahi;
  // Counted down for failures too, or the loop would wait for this resolver until the deadline.
  --browse->resolvers_busy;
  if (event == AVAHI_RESOLVER_FOUND && name != nullptr && type != nullptr && domain != nullptr) {
    const bool tls = std::strncmp(type, "_ipps.", 6) == 0;
    // The key leaves out the type, so a printer announced as both _ipp and _ipps shares one entry.
    // A new entry is recognised by its empty name.
    auto& [printer, seen_tls] = browse->found[std::string(name) + "@" + domain];
    // TLS wins whatever the order of the answers: an _ipps answer replaces the URIs of an earlier
    // _ipp one, and a later _ipp answer leaves them alone.
    if (printer.name.empty() || (tls && !seen_tls)) {
      std::string where = domain;
      if (!where.empty() && where.back() == '.') where.pop_back();
      printer.service_uri = std::string(tls ? "ipps://" : "ipp://") + EscapeServiceName(name) +
                            (tls ? "._ipps._tcp." : "._ipp._tcp.") + where + "/";
      printer.address_uri = AddressUri(avahi, browse->client, tls, host_name, address, port, txt);
      printer.name = name;
      seen_tls = tls;
    }
    // Each announcement of the same printer says the same; keep what one of them said.
    if (printer.model.empty()) printer.model = TxtValue(avahi, txt, "ty");
    if (printer.formats.empty()) printer.formats = Split(TxtValue(avahi, txt, "pdl"));
  }
  // A resolver left alive would go on reporting changes and lower the counter again, so it is
  // freed after its first answer.
  avahi.avahi_service_resolver_free(resolver);
}

void OnBrowsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
               AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
               AvahiLookupResultFlags, void* data) {
  auto* browse = static_cast<Browse*>(data);
  const AvahiLibrary& avahi = *browse->avahi;
  // Either event ends the wait for this browser. Resolvers it has started are counted separately
  // and may still be running.
  if (event == AVAHI_BROWSER_ALL_FOR_NOW || event == AVAHI_BROWSER_FAILURE) {
    --browse->browsers_busy;
    return;
  }
  if (event != AVAHI_BROWSER_NEW || name == nullptr || type == nullptr || domain == nullptr) {
    return;
  }
  // The look-up creates the entry as false, and it turns true once a resolver exists. If creating
  // one fails, the same service seen on another interface gets a new attempt.
  bool& asked = browse->asked[{type, std::string(name) + "@" + domain}];
  if (asked) return;  // the same service seen on another interface or protocol
  if (avahi.avahi_service_resolver_new(browse->client, interface, protocol, name, type, domain,
                                       AVAHI_PROTO_UNSPEC, static_cast<AvahiLookupFlags>(0),
                                       OnResolved, browse) != nullptr) {
    asked = true;
    ++browse->resolvers_busy;
  }
}

}  // namespace

// Returns false when the URI is not a service name, or when no answer comes in time. A missing
// library or daemon is not a failure yet, since libcups is then asked with the same timeout.
bool ResolveDnsSdService(const CupsLibrary& cups, const std::string& service_uri, int timeout_ms,
                         std::string* resolved) {
  std::string why;
  const AvahiLibrary* avahi = LoadAvahiLibrary(&why);
  if (avahi == nullptr) return ResolveWithCups(cups, service_uri, timeout_ms, resolved);
  // ipp://NAME._ipp._tcp.DOMAIN/ or ipps://NAME._ipps._tcp.DOMAIN/, NAME escaped.
  const size_t start = service_uri.find("://");
  if (start == std::string::npos) return false;
  // The search starts behind "://", so it finds the slash that ends the host; without one, the
  // host runs to the end of the text.
  const size_t end = service_uri.find('/', start + 3);
  const std::string_view host =
      std::string_view(service_uri)
          .substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
  for (const std::string_view type : {"._ipp._tcp.", "._ipps._tcp."}) {
    const size_t at = host.find(type);
    std::string name;
    // An empty or badly escaped name is no match for this type, and the other type is tried.
    if (at == std::string_view::npos || at == 0 ||
        !UnescapeServiceName(host.substr(0, at), &name)) {
      continue;
    }
    AvahiSession session(*avahi);
    if (!session.Open(&why)) return ResolveWithCups(cups, service_uri, timeout_ms, resolved);
    Browse browse;
    browse.avahi = avahi;
    browse.client = session.client();
    // Cuts the dots at both ends: "._ipp._tcp." has 11 characters, and the 9 from index 1 are
    // "_ipp._tcp", the form the resolver takes.
    const std::string service_type(type.substr(1, type.size() - 2));
    std::string domain(host.substr(at + type.size()));
    if (!domain.empty() && domain.back() == '.') domain.pop_back();
    if (avahi->avahi_service_resolver_new(browse.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                          name.c_str(), service_type.c_str(), domain.c_str(),
                                          AVAHI_PROTO_UNSPEC, static_cast<AvahiLookupFlags>(0),
                                          OnResolved, &browse) == nullptr) {
      return false;
    }
    // Set after the resolver is created but in time, because OnResolved runs from within RunWhile.
    browse.resolvers_busy = 1;
    session.RunWhile([&] { return browse.resolvers_busy > 0; }, timeout_ms);
    // Empty after a timeout as well as after a failed resolution, since OnResolved adds an entry
    // for a successful answer alone.
    if (browse.found.empty()) return false;
    // The scheme stays the one the user wrote (ipps:// asks for TLS whatever the service).
    const std::string& found = browse.found.begin()->second.first.address_uri;
    *resolved = service_uri.substr(0, start) + found.substr(found.find("://"));
    return true;
  }
  return false;
}

// Appends to `printers` and then sorts the whole vector. Running out of time is not an error: what
// has been resolved by then is returned, and finding nothing still gives true.
bool BrowseIppPrinters(int browse_ms, std::vector<AnnouncedPrinter>* printers, std::string* error) {
  const AvahiLibrary* avahi = LoadAvahiLibrary(error);
  if (avahi == nullptr) return false;
  AvahiSession session(*avahi);
  if (!session.Open(error)) return false;
  Browse browse;
  browse.avahi = avahi;
  browse.client = session.client();
  for (const char* type : {"_ipp._tcp", "_ipps._tcp"}) {
    if (avahi->avahi_service_browser_new(browse.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type,
                                         nullptr, static_cast<AvahiLookupFlags>(0), OnBrowsed,
                                         &browse) != nullptr) {
      // Counts the browsers that really started, so that one that could not be created does not
      // hold up the loop.
      ++browse.browsers_busy;
    }
  }
  // Both counters are needed: browsers can finish while resolvers they started are still waiting,
  // and stopping then would lose those printers.
  session.RunWhile([&] { return browse.browsers_busy > 0 || browse.resolvers_busy > 0; },
                   browse_ms);
  for (auto& [key, entry] : browse.found) printers->push_back(std::move(entry.first));
  std::sort(printers->begin(), printers->end(),
            [](const AnnouncedPrinter& a, const AnnouncedPrinter& b) {
              return a.service_uri < b.service_uri;
            });
  return true;
}

#else

// Same contract as the Avahi variant, with libcups as the sole way to look up a service.
bool ResolveDnsSdService(const CupsLibrary& cups, const std::string& service_uri, int timeout_ms,
                         std::string* resolved) {
  return ResolveWithCups(cups, service_uri, timeout_ms, resolved);
}

bool BrowseIppPrinters(int, std::vector<AnnouncedPrinter>*, std::string* error) {
  *error = "these programs were built without Avahi's headers: no DNS-SD browsing of their own";
  return false;
}

#endif

}  // namespace talven::printers
