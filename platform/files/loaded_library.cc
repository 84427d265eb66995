/*
 * Load collects dlopen handles in order, and Symbol searches them in that same order.
 */
#include "platform/files/loaded_library.h"

#include <dlfcn.h>

#include <utility>

namespace talven::files {

bool LoadedLibraries::Load(std::initializer_list<const char*> sonames, std::string shown,
                           std::string* failure) {
  shown_ = std::move(shown);
  for (const char* soname : sonames) {
    // RTLD_NOW binds every function here, so an unresolved one fails the load rather than a later
    // call.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      // dlerror clears its message when read, hence the single call.
      const char* reason = dlerror();
      *failure = shown_ + " could not be loaded: " + (reason ? reason : "unknown");
      // Libraries loaded before the failing one stay in libraries_.
      return false;
    }
    libraries_.push_back(library);
  }
  return true;
}

void* LoadedLibraries::Symbol(const char* name) const {
  for (void* library : libraries_) {
    if (void* symbol = dlsym(library, name)) return symbol;
  }
  return nullptr;
}

}  // namespace talven::files
