// The programs draw pages only for the printers that need it; cairo, fontconfig and the
// libraries they need cost every start a few milliseconds when linked in, so the drawing is a
// module that is loaded when a page is drawn.
#include "platform/printers/render_module_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talven::printers {
namespace {

// The folder of the running program.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string program(path, static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash);
}

// Whether a module's stamp is this build's. The version and the size of the module's interface
// come first and are read before anything else: a module of another version may hold less.
bool StampMatches(const render::RenderModuleStamp& stamp) {
  const render::RenderModuleStamp& own = render::kRenderModuleStamp;
  if (stamp.interface_version != own.interface_version) return false;
  if (stamp.module_size != own.module_size) return false;
  return stamp == own;
}

}  // namespace

const render::RenderModule* LoadRenderModule(std::string* message) {
  static std::string failure;
  static const render::RenderModule* module = []() -> const render::RenderModule* {
    const std::string path = ProgramFolder() + "/../" TALVEN_RENDER_MODULE_DIR "/talven_render.so";
    // Only a regular file is loaded: dlopen() would wait for ever on a FIFO.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    const bool regular = file >= 0 && fstat(file, &st) == 0 && S_ISREG(st.st_mode);
    if (file >= 0) close(file);
    if (file >= 0 && !regular) {
      failure = "the drawing module could not be loaded: " + path + " is not a regular file";
      return nullptr;
    }
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* reason = dlerror();
      failure = "the drawing module could not be loaded: " + std::string(reason ? reason : path);
      return nullptr;
    }
    using Entry = const render::RenderModule* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(library, render::kRenderModuleEntry));
    if (!entry) {
      failure = "the drawing module " + path + " is not this suite's";
      dlclose(library);
      return nullptr;
    }
    const render::RenderModule* found = entry();
    if (!found || !StampMatches(found->stamp)) {
      failure = "the drawing module " + path + " is from another build of the suite";
      dlclose(library);
      return nullptr;
    }
    return found;
  }();
  if (!module) *message = failure;
  return module;
}

}  // namespace talven::printers
