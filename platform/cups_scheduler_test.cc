// The cups: printer against a real CUPS scheduler of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "platform/cups_port.h"
#include "testing/private_cupsd.h"
#include "testing/program_harness.h"

namespace talven {
namespace {

using testing::PrivateCupsd;
using testing::RecordingPrinter;
using testing::ScopedTempDir;

class CupsSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCups()) GTEST_SKIP() << "built without CUPS";
    if (!testing::HaveCupsScheduler()) GTEST_SKIP() << "no CUPS scheduler installed";
    cupsd_ = std::make_unique<PrivateCupsd>();
    ASSERT_TRUE(cupsd_->started()) << cupsd_->error();
  }

  std::unique_ptr<PrivateCupsd> cupsd_;
};

TEST_F(CupsSchedulerTest, ARawQueueSendsTheBytesUnchangedToItsPrinter) {
  RecordingPrinter printer;
  std::string why;
  ASSERT_TRUE(cupsd_->AddRawQueue("DeskJet", printer.device_uri(), &why)) << why;
  ScopedTempDir dir;
  const std::string data("\x1b(s10H\r\n\0\xdc\x0c", 10);
  dir.WriteFile("job", data);
  std::string output;
  ASSERT_EQ(cupsd_->Run("lp -d DeskJet -o raw '" + (dir.path() / "job").string() + "'", &output), 0)
      << output;
  auto jobs = printer.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], data);
}

}  // namespace
}  // namespace talven
