#pragma once

// The IPP functions of libcups, loaded when the first IPP request is made: linked in, libcups and
// the libraries it needs would cost every program of the suite several milliseconds at each
// start, whatever the printer.
#include <cups/cups.h>

#include <string>

namespace talven {

#define TALVEN_IPP_FUNCTIONS(X) \
  X(cupsDoRequest)              \
  X(cupsEncodeOptions2)         \
  X(cupsFreeDests)              \
  X(cupsGetNamedDest)           \
  X(cupsGetResponse)            \
  X(cupsLastError)              \
  X(cupsLastErrorString)        \
  X(cupsSendRequest)            \
  X(cupsServer)                 \
  X(cupsSetPasswordCB2)         \
  X(cupsUser)                   \
  X(cupsWriteRequestData)       \
  X(httpClose)                  \
  X(httpConnect2)               \
  X(httpSetTimeout)             \
  X(ippAddString)               \
  X(ippAddStrings)              \
  X(ippDelete)                  \
  X(ippErrorString)             \
  X(ippFindAttribute)           \
  X(ippGetBoolean)              \
  X(ippGetCount)                \
  X(ippGetInteger)              \
  X(ippGetResolution)           \
  X(ippGetStatusCode)           \
  X(ippGetString)               \
  X(ippLength)                  \
  X(ippNewRequest)              \
  X(ippPort)

/// The functions, each member named as the function it points to.
struct IppLibrary {
#define TALVEN_IPP_MEMBER(name) decltype(&::name) name = nullptr;
  TALVEN_IPP_FUNCTIONS(TALVEN_IPP_MEMBER)
#undef TALVEN_IPP_MEMBER
};

/// The loaded library (it stays loaded), or null with the reason in `*message`.
const IppLibrary* LoadIppLibrary(std::string* message);

}  // namespace talven
