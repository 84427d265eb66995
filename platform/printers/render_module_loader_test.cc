#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/program_harness.h"

namespace talven::printers {
namespace {

using testing::ScopedTempDir;

struct ModuleCase {
  const char* name;
  const char* module;  ///< the file installed as the program's drawing module
  bool refused;
};

// A program finds its drawing module at ../lib/talven/talven_render.so beside its own folder, so
// a copy of a built program in a folder of the test's, with a module of the test's beside it,
// loads that module.
TEST(RenderModuleLoaderTest, AModuleOfAnotherBuildIsRefusedAsAMissingOneIs) {
  const ModuleCase cases[] = {
      {"this build's module", TALVEN_RENDER_MODULE, false},
      {"another interface version", TALVEN_MISMATCHED_MODULE_DIR "/interface_version.so", true},
      {"another size of the interface", TALVEN_MISMATCHED_MODULE_DIR "/module_size.so", true},
      {"another size of std::string", TALVEN_MISMATCHED_MODULE_DIR "/string_size.so", true},
      {"another size of the font map", TALVEN_MISMATCHED_MODULE_DIR "/font_map_size.so", true},
      {"another size of a pixel page", TALVEN_MISMATCHED_MODULE_DIR "/pixel_page_size.so", true},
  };
  for (const ModuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::filesystem::path root = std::filesystem::canonical(dir.path());
    std::filesystem::create_directories(root / "bin");
    std::filesystem::create_directories(root / "lib/talven");
    std::filesystem::copy_file(TALVEN_BIN_DIR "/BOXFRAME", root / "bin/BOXFRAME");
    std::filesystem::copy_file(c.module, root / "lib/talven/talven_render.so");
    const testing::ExecutableRun run =
        testing::RunProgram({.program = "bin/BOXFRAME",
                             .directory = root,
                             .environment = {"XDG_CONFIG_HOME=.", "TALVEN_PRINTER=pdf:frame.pdf"},
                             .input = testing::Stream::kNull});
    if (!c.refused) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(dir.ReadFile("frame.pdf").substr(0, 5), "%PDF-");
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Error 57"), std::string::npos) << run.out;
    const std::string path = (root / "bin/../lib/talven/talven_render.so").string();
    EXPECT_NE(run.err.find("pdf:frame.pdf: the drawing module " + path +
                           " is from another build of the suite"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.ReadFile("frame.pdf"), "<missing>");
  }
}

// A program copied into a folder of the test's, its module beside it as the program finds it;
// `module` is copied, then cut to `size` bytes when that is not negative.
std::filesystem::path InstallCopy(const ScopedTempDir& dir, const char* module, long size) {
  const std::filesystem::path root = std::filesystem::canonical(dir.path());
  std::filesystem::create_directories(root / "bin");
  std::filesystem::create_directories(root / "lib/talven");
  std::filesystem::copy_file(TALVEN_BIN_DIR "/BOXFRAME", root / "bin/BOXFRAME");
  const std::filesystem::path copy = root / "lib/talven/talven_render.so";
  std::filesystem::copy_file(module, copy);
  if (size >= 0) std::filesystem::resize_file(copy, static_cast<uintmax_t>(size));
  return root;
}

// Given a module cut short, then the program refuses it before loading it (which would end
// the program with SIGBUS): status 1, Error 57, the module named, no PDF.
TEST(RenderModuleLoaderTest, AModuleCutShortIsRefusedBeforeItIsLoaded) {
  ASSERT_GT(std::filesystem::file_size(TALVEN_RENDER_MODULE), 100u * 1024);
  for (long kilobytes : {0L, 1L, 3L, 20L, 100L}) {
    SCOPED_TRACE(std::to_string(kilobytes) + " KB");
    ScopedTempDir dir;
    const std::filesystem::path root = InstallCopy(dir, TALVEN_RENDER_MODULE, kilobytes * 1024);
    const testing::ExecutableRun run =
        testing::RunProgram({.program = "bin/BOXFRAME",
                             .directory = root,
                             .environment = {"XDG_CONFIG_HOME=.", "TALVEN_PRINTER=pdf:frame.pdf"},
                             .input = testing::Stream::kNull});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("Error 57"), std::string::npos) << run.out;
    const std::string path = (root / "bin/../lib/talven/talven_render.so").string();
    EXPECT_NE(run.err.find("pdf:frame.pdf: the drawing module could not be loaded: " + path +
                           " is not a whole shared library"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.ReadFile("frame.pdf"), "<missing>");
  }
}

// Given no /proc (a private mount namespace without it), then the program cannot find its own
// folder: it never loads a module from a path relative to the current directory (planted there,
// its constructor would leave a mark), but the installed one or none (Error 57).
TEST(RenderModuleLoaderTest, WithoutProcNoModuleIsLoadedFromTheCurrentDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "a private mount namespace needs root";
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer reads the program's memory map in /proc";
#endif
  ScopedTempDir dir;
  const std::filesystem::path root = std::filesystem::canonical(dir.path());
  std::filesystem::create_directories(root / "lib/talven");
  std::filesystem::create_directories(root / "work");
  std::filesystem::copy_file(TALVEN_MISMATCHED_MODULE_DIR "/planted_render_module.so",
                             root / "lib/talven/talven_render.so");
  const testing::ExecutableRun run =
      testing::RunProgram({.program = "BOXFRAME",
                           .directory = root / "work",
                           .environment = {"XDG_CONFIG_HOME=.", "TALVEN_PRINTER=pdf:frame.pdf"},
                           .wrapper = {"unshare", "-m", "--propagation", "private", "sh", "-c",
                                       "umount -l /proc && exec \"$0\" \"$@\""},
                           .input = testing::Stream::kNull});
  EXPECT_FALSE(std::filesystem::exists(root / "work/planted-module-ran"));
  EXPECT_FALSE(std::filesystem::exists(root / "planted-module-ran"));
  if (std::filesystem::exists(TALVEN_INSTALLED_RENDER_MODULE)) {
    EXPECT_EQ(run.status, 0) << run.err;
  } else {
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("Error 57"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("pdf:frame.pdf: the drawing module could not be loaded: " +
                           std::string(TALVEN_INSTALLED_RENDER_MODULE)),
              std::string::npos)
        << run.err;
  }
}

}  // namespace
}  // namespace talven::printers
