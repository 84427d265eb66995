#include "platform/printers/cups_library.h"

#include "platform/files/loaded_library.h"

namespace talven::printers {

const CupsLibrary* LoadCupsLibrary(std::string* message) {
  static CupsLibrary cups;
  static std::string failure;
  static const bool loaded = [] {
    files::LoadedLibraries library;
    if (!library.Load({"libcups.so.2"}, "libcups", &failure)) return false;
#define TALVEN_CUPS_FIND(name) \
  if (!library.Find(#name, &cups.name, &failure)) return false;
    TALVEN_CUPS_FUNCTIONS(TALVEN_CUPS_FIND)
#undef TALVEN_CUPS_FIND
    // No password prompt on the terminal in the middle of a dialogue: a printer that asks
    // for one refuses the job instead.
    cups.cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*,
                               void*) -> const char* { return nullptr; },
                            nullptr);
    return true;
  }();
  if (!loaded) *message = failure;
  return loaded ? &cups : nullptr;
}

}  // namespace talven::printers
