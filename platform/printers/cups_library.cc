#include "platform/printers/cups_library.h"

#include <dlfcn.h>

namespace talven::printers {

const CupsLibrary* LoadCupsLibrary(std::string* message) {
  static CupsLibrary cups;
  static std::string failure;
  static const bool loaded = [] {
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* reason = dlerror();
      failure = std::string("libcups could not be loaded: ") + (reason ? reason : "unknown");
      return false;
    }
#define TALVEN_CUPS_FIND(name)                                            \
  cups.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  if (!cups.name) {                                                       \
    failure = "libcups lacks " #name;                                     \
    return false;                                                         \
  }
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
