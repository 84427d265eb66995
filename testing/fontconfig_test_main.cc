#include <gtest/gtest.h>

#include "render/release_font_caches.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  talven::render::ReleaseFontCaches();
  return status;
}
