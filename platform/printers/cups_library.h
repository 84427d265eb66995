#pragma once

// The functions of libcups that the CUPS queue and the IPP printers call, loaded when the first
// job goes to one of them: linked in, libcups and the libraries it needs would cost every program
// of the suite several milliseconds at each start, whatever the printer.
#include <cups/cups.h>

#include <string>

namespace talven::printers {

#define TALVEN_CUPS_FUNCTIONS(X) \
  X(cupsAddOption)               \
  X(cupsArrayFirst)              \
  X(cupsCancelJob2)              \
  X(cupsConnectDest)             \
  X(cupsCreateJob)               \
  X(cupsDoRequest)               \
  X(cupsEncodeOptions2)          \
  X(cupsEncryption)              \
  X(cupsEnumDests)               \
  X(cupsFinishDocument)          \
  X(cupsFreeDests)               \
  X(cupsFreeOptions)             \
  X(cupsGetDestWithURI)          \
  X(cupsGetNamedDest)            \
  X(cupsGetOption)               \
  X(cupsGetResponse)             \
  X(cupsLastError)               \
  X(cupsLastErrorString)         \
  X(cupsSendRequest)             \
  X(cupsServer)                  \
  X(cupsSetPasswordCB2)          \
  X(cupsSetServer)               \
  X(cupsStartDocument)           \
  X(cupsUser)                    \
  X(cupsWriteRequestData)        \
  X(httpAssembleURIf)            \
  X(httpClose)                   \
  X(httpConnect2)                \
  X(httpError)                   \
  X(httpCopyCredentials)         \
  X(httpFreeCredentials)         \
  X(httpGetActivity)             \
  X(httpGetFd)                   \
  X(httpGetStatus)               \
  X(httpSetTimeout)              \
  X(ippAddInteger)               \
  X(ippAddString)                \
  X(ippAddStrings)               \
  X(ippDelete)                   \
  X(ippErrorString)              \
  X(ippFindAttribute)            \
  X(ippFirstAttribute)           \
  X(ippGetBoolean)               \
  X(ippGetCollection)            \
  X(ippGetCount)                 \
  X(ippGetInteger)               \
  X(ippGetName)                  \
  X(ippGetResolution)            \
  X(ippGetStatusCode)            \
  X(ippGetString)                \
  X(ippLength)                   \
  X(ippNewRequest)               \
  X(ippNextAttribute)            \
  X(ippPort)

/// The functions, each member named as the function it points to.
struct CupsLibrary {
#define TALVEN_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
  TALVEN_CUPS_FUNCTIONS(TALVEN_CUPS_MEMBER)
#undef TALVEN_CUPS_MEMBER
};

/// Every status of the successful class (successful-ok, -ignored-or-substituted-attributes,
/// -conflicting-attributes, ...) means that the request was done.
inline bool IsSuccessful(ipp_status_t status) { return status < 0x0100; }

/// The loaded library (it stays loaded), or null with the reason in `*message`. It never asks
/// for a password on the terminal: a scheduler or printer that wants one refuses the job.
const CupsLibrary* LoadCupsLibrary(std::string* message);

}  // namespace talven::printers
