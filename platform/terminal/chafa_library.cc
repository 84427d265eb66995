#include "platform/terminal/chafa_library.h"

#include <dlfcn.h>

namespace talven::terminal {

const ChafaLibrary* LoadChafaLibrary(std::string* message) {
  static ChafaLibrary chafa;
  static std::string failure;
  static const bool loaded = [] {
    void* library = dlopen("libchafa.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* reason = dlerror();
      failure = std::string("libchafa could not be loaded: ") + (reason ? reason : "unknown");
      return false;
    }
    // GLib's g_string_free comes with libchafa, which needs it.
#define TALVEN_CHAFA_FIND(name)                                            \
  chafa.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  if (!chafa.name) {                                                       \
    failure = "libchafa lacks " #name;                                     \
    return false;                                                          \
  }
    TALVEN_CHAFA_FUNCTIONS(TALVEN_CHAFA_FIND)
#undef TALVEN_CHAFA_FIND
    return true;
  }();
  if (!loaded) *message = failure;
  return loaded ? &chafa : nullptr;
}

}  // namespace talven::terminal
