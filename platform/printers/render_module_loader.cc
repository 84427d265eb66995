// The programs draw pages only for the printers that need it; cairo, fontconfig and the
// libraries they need cost every start a few milliseconds when linked in, so the drawing is a
// module that is loaded when a page is drawn.
#include "platform/printers/render_module_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace talven::printers {
namespace {

// The module's path: beside the running program's folder, or, when that folder cannot be known
// (no /proc), the installed one. Never a path relative to the current directory, where anyone
// may have put a library of their own.
std::string ModulePath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string program = length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
  const size_t slash = program.rfind('/');
  if (program.empty() || program[0] != '/' || slash == std::string::npos) {
    return TALVEN_INSTALLED_RENDER_MODULE_DIR "/talven_render.so";
  }
  return program.substr(0, slash) + "/../" TALVEN_RENDER_MODULE_DIR "/talven_render.so";
}

// Whether `a + b * c <= size` without overflow.
bool WithinFile(uint64_t a, uint64_t b, uint64_t c, uint64_t size) {
  if (c != 0 && b > (UINT64_MAX - a) / c) return false;
  return a + b * c <= size;
}

// Whether the open file `file` of `size` bytes is a whole shared object of this machine's kind:
// its header, its tables of program and section headers and every loaded segment lie within
// the file. dlopen() maps a cut-short file and the program dies of SIGBUS when it touches a
// page past the file's end.
bool IsWholeSharedObject(int file, uint64_t size) {
  ElfW(Ehdr) header;
  if (size < sizeof header || pread(file, &header, sizeof header, 0) != sizeof header) {
    return false;
  }
  if (header.e_ident[EI_MAG0] != ELFMAG0 || header.e_ident[EI_MAG1] != ELFMAG1 ||
      header.e_ident[EI_MAG2] != ELFMAG2 || header.e_ident[EI_MAG3] != ELFMAG3 ||
      header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
      header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0) {
    return false;
  }
  if (!WithinFile(header.e_phoff, header.e_phnum, header.e_phentsize, size) ||
      !WithinFile(header.e_shoff, header.e_shnum, header.e_shentsize, size)) {
    return false;
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  const size_t table = segments.size() * sizeof(ElfW(Phdr));
  if (pread(file, segments.data(), table, static_cast<off_t>(header.e_phoff)) !=
      static_cast<ssize_t>(table)) {
    return false;
  }
  for (const ElfW(Phdr) & segment : segments) {
    if (segment.p_type == PT_LOAD && !WithinFile(segment.p_offset, 1, segment.p_filesz, size)) {
      return false;
    }
  }
  return true;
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
    const std::string path = ModulePath();
    // Only a regular file is loaded: dlopen() would wait for ever on a FIFO.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    const bool regular = file >= 0 && fstat(file, &st) == 0 && S_ISREG(st.st_mode);
    const bool whole = regular && IsWholeSharedObject(file, static_cast<uint64_t>(st.st_size));
    if (file >= 0) close(file);
    if (file >= 0 && !regular) {
      failure = "the drawing module could not be loaded: " + path + " is not a regular file";
      return nullptr;
    }
    if (file >= 0 && !whole) {
      failure = "the drawing module could not be loaded: " + path +
                " is not a whole shared library (cut short or damaged)";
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
