#include "platform/ipp_library.h"

#include <dlfcn.h>

namespace talven {

const IppLibrary* LoadIppLibrary(std::string* message) {
  static IppLibrary cups;
  static std::string failure;
  static const bool loaded = [] {
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* reason = dlerror();
      failure = std::string("libcups could not be loaded: ") + (reason ? reason : "unknown");
      return false;
    }
#define TALVEN_IPP_FIND(name)                                             \
  cups.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  if (!cups.name) {                                                       \
    failure = "libcups lacks " #name;                                     \
    return false;                                                         \
  }
    TALVEN_IPP_FUNCTIONS(TALVEN_IPP_FIND)
#undef TALVEN_IPP_FIND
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

}  // namespace talven
