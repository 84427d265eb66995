/*
 * Tests the device port against pseudo-terminals, FIFOs and device files, with a fake status
 * source in place of the driver's. The fixture builds ports with a short stall time and counts the
 * status reads in a member that the fakes share. The cases cover unchanged delivery, stalls,
 * failing writes and devices that take nothing, and the last test checks the status bits without a
 * device.
 */
#include "platform/printers/device_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "testing/program_harness.h"

namespace talven::printers {
namespace {

using testing::ScopedTempDir;

constexpr int kStallMs = 30;

// A status byte that the test chooses, and how often it was asked for.
class FakeStatus : public LpStatusSource {
 public:
  explicit FakeStatus(int value, int* reads) : value_(value), reads_(reads) {}
  // The port owns the fake, so the count goes through a pointer to the fixture, where the test can
  // read it.
  int Read(int) override {
    ++*reads_;
    return value_;
  }

 private:
  int value_;
  int* reads_;
};

// A pseudo-terminal in raw mode: its slave stands for the printer device, the test reads what
// the printer got from the master.
class FakeDevice {
 public:
  FakeDevice() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    path_ = ptsname(master_);
    // Kept open beside the port's own descriptor, so that the master does not see a hang-up when
    // the port closes.
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw;
    tcgetattr(slave_, &raw);
    // Without raw mode the terminal's output processing could change the bytes, for example a line
    // feed into CR LF, and both the content and the size checks would fail.
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~FakeDevice() {
    CloseMaster();
    close(slave_);
  }
  const std::string& path() const { return path_; }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    // Marks the master as closed, so that the destructor does not close the same number again
    // after a test has called this.
    master_ = -1;
  }
  /// Everything the device has received so far.
  std::string Received() {
    std::string bytes;
    char buffer[65536];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      // A silence of 50 ms counts as the end of the data.
      if (poll(&p, 1, 50) <= 0) return bytes;
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return bytes;
      bytes.append(buffer, static_cast<size_t>(got));
    }
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

class DevicePortTest : public ::testing::Test {
 protected:
  // A write to a FIFO whose reader has gone raises SIGPIPE, which would end the test process;
  // ignored, it becomes the error EPIPE that the port can report.
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
  std::unique_ptr<DevicePort> Port(const std::string& path, int status = -1) {
    return std::make_unique<DevicePort>(path, std::make_unique<FakeStatus>(status, &reads_),
                                        kStallMs);
  }
  int reads_ = 0;
};

TEST_F(DevicePortTest, BytesReachTheDeviceUnchangedAndTheStatusIsNotAsked) {
  FakeDevice device;
  auto port = Port(device.path(), 0x18);
  // Holds an escape, CR LF, a form feed and bytes above 0x7F, which a terminal or a text
  // conversion might alter.
  const std::string statement = "\x1b(s10H\r\n\x0c\xdc\xdf";
  for (int i = 0; i < 3; ++i) {
    PortResult result = port->Write(statement);
    EXPECT_EQ(result.accepted, statement.size());
    EXPECT_EQ(result.status, PrinterStatus::kOk);
  }
  EXPECT_EQ(device.Received(), statement + statement + statement);
  EXPECT_EQ(reads_, 0);
}

TEST_F(DevicePortTest, APrinterThatStopsTakingBytesShowsItsStatus) {
  struct Case {
    int status;
    PrinterStatus expected;
  };
  const Case cases[] = {
      {0x38, PrinterStatus::kOutOfPaper},  // paper out, selected, no fault
      {0x10, PrinterStatus::kIoError},     // fault
      {0x08, PrinterStatus::kTimeout},     // off line
      {0x18, PrinterStatus::kTimeout},     // selected and well, but it takes nothing
      {-1, PrinterStatus::kTimeout},       // a device without status
  };
  for (const Case& c : cases) {
    FakeDevice device;
    // The fixture's counter outlives a single case, so it starts again from zero for the check of
    // one read per stall.
    reads_ = 0;
    auto port = Port(device.path(), c.status);
    // 1 << 20 is 1,048,576 bytes, more than the pseudo-terminal buffers while the master is not
    // read: part is taken, then the write stalls.
    const std::string statement(1 << 20, 'x');
    PortResult result = port->Write(statement);
    EXPECT_EQ(result.status, c.expected) << c.status;
    EXPECT_GT(result.accepted, 0u);
    EXPECT_LT(result.accepted, statement.size());
    EXPECT_EQ(device.Received().size(), result.accepted) << c.status;
    EXPECT_EQ(reads_, 1);
  }
}

TEST_F(DevicePortTest, AFailingWriteShowsItsStatus) {
  struct Case {
    int status;
    PrinterStatus expected;
  };
  const Case cases[] = {
      {0x38, PrinterStatus::kOutOfPaper},
      {0x10, PrinterStatus::kIoError},
      {0x08, PrinterStatus::kTimeout},
      {-1, PrinterStatus::kIoError},
  };
  for (const Case& c : cases) {
    FakeDevice device;
    auto port = Port(device.path(), c.status);
    // Opens the device while the master is still there, so that the next write fails on an open
    // descriptor and not in Open().
    EXPECT_EQ(port->Write("A").status, PrinterStatus::kOk);
    device.CloseMaster();  // the device now fails every write with EIO
    PortResult result = port->Write("BC");
    EXPECT_EQ(result.accepted, 0u);
    EXPECT_EQ(result.status, c.expected) << c.status;
  }
}

TEST_F(DevicePortTest, DevicesThatTakeNothing) {
  ScopedTempDir dir;
  std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    PrinterStatus expected;
  };
  const Case cases[] = {
      {"/dev/full", PrinterStatus::kOutOfPaper},      // ENOSPC
      {"/dev/usb/lp-none", PrinterStatus::kTimeout},  // unplugged or switched off
      {fifo, PrinterStatus::kTimeout},                // no reader: nobody there
      {(dir.path() / "none" / "x").string(), PrinterStatus::kTimeout},
  };
  for (const Case& c : cases) {
    PortResult result = Port(c.path)->Write("AB");
    EXPECT_EQ(result.accepted, 0u) << c.path;
    EXPECT_EQ(result.status, c.expected) << c.path;
  }
}

TEST_F(DevicePortTest, AFifoReaderThatStopsReadingOrGoesAway) {
  ScopedTempDir dir;
  std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader has to be there before the port's first write, whose non-blocking open would
  // otherwise fail with ENXIO. O_NONBLOCK lets this open return without a writer.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  auto port = Port(fifo);
  EXPECT_EQ(port->Write("ok").status, PrinterStatus::kOk);
  // Nothing reads the FIFO, so it fills up and the rest stalls.
  PortResult stalled = port->Write(std::string(1 << 20, 'x'));
  EXPECT_EQ(stalled.status, PrinterStatus::kTimeout);
  EXPECT_GT(stalled.accepted, 0u);
  close(reader);
  // The port still holds its descriptor, so the write meets EPIPE. A new port would fail to open
  // the FIFO and report kTimeout instead.
  PortResult broken = port->Write("more");
  EXPECT_EQ(broken.accepted, 0u);
  EXPECT_EQ(broken.status, PrinterStatus::kIoError);  // EPIPE
}

TEST(LpStatus, BitsInTheirOrder) {
  struct Case {
    int status;
    PrinterStatus otherwise;
    PrinterStatus expected;
  };
  // Worked example: 0xD8 is 0x80 + 0x40 + 0x10 + 0x08. Paper out (0x20) is clear, no fault (0x08)
  // and selected (0x10) are set, so `otherwise` comes back.
  const Case cases[] = {
      {0x20, PrinterStatus::kTimeout, PrinterStatus::kOutOfPaper},  // paper out comes first
      {0x28, PrinterStatus::kIoError, PrinterStatus::kOutOfPaper},
      {0x00, PrinterStatus::kTimeout, PrinterStatus::kIoError},  // fault before off line
      {0x18, PrinterStatus::kTimeout, PrinterStatus::kTimeout},
      {0x18, PrinterStatus::kIoError, PrinterStatus::kIoError},
      {0xD8, PrinterStatus::kIoError, PrinterStatus::kIoError},  // busy and ack not examined
      {0x48, PrinterStatus::kIoError, PrinterStatus::kTimeout},
      {-1, PrinterStatus::kIoError, PrinterStatus::kIoError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusOfLpStatus(c.status, c.otherwise), c.expected) << c.status;
  }
}

}  // namespace
}  // namespace talven::printers
