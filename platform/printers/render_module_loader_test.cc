#include <gtest/gtest.h>
#include <sys/wait.h>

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

}  // namespace
}  // namespace talven::printers
