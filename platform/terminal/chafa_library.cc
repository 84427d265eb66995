#include "platform/terminal/chafa_library.h"

#include "platform/files/loaded_library.h"

namespace talven::terminal {

const ChafaLibrary* LoadChafaLibrary(std::string* message) {
  static ChafaLibrary chafa;
  static std::string failure;
  static const bool loaded = [] {
    files::LoadedLibraries library;
    if (!library.Load({"libchafa.so.0"}, "libchafa", &failure)) return false;
      // GLib's g_string_free comes with libchafa, which needs it.
#define TALVEN_CHAFA_FIND(name) \
  if (!library.Find(#name, &chafa.name, &failure)) return false;
    TALVEN_CHAFA_FUNCTIONS(TALVEN_CHAFA_FIND)
#undef TALVEN_CHAFA_FIND
    return true;
  }();
  if (!loaded) *message = failure;
  return loaded ? &chafa : nullptr;
}

}  // namespace talven::terminal
