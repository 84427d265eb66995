#include "platform/printers/socket_port.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/loopback_listener.h"

namespace talven::printers {
namespace {

constexpr SocketTiming kQuick = {.connect_ms = 200, .stall_ms = 50, .finish_ms = 200};
// For the runs that must succeed: a loaded test machine must not turn a slow reader into a stall.
constexpr SocketTiming kPatient = {.connect_ms = 5000, .stall_ms = 5000, .finish_ms = 5000};

// A printer on 127.0.0.1 that listens on a port of its own.
class Listener : public testing::LoopbackListener {
 public:
  using LoopbackListener::LoopbackListener;
  SocketTarget target() const { return {"127.0.0.1", std::to_string(port())}; }
};

TEST(SocketPort, APrinterThatTakesEverythingAndClosesAtTheEnd) {
  Listener printer;
  std::string received;
  std::thread server([&] {
    int connection = printer.Accept();
    received = testing::ReadUntilEnd(connection);  // until the port shuts its sending side
    close(connection);
  });
  SocketPort port(printer.target(), kPatient);
  const std::string big(3 << 20, '\xdc');
  EXPECT_EQ(port.Write("\x1b(s10H").status, PrinterStatus::kOk);
  PortResult result = port.Write(big);
  EXPECT_EQ(result.accepted, big.size());
  EXPECT_EQ(result.status, PrinterStatus::kOk);
  std::string message;
  EXPECT_TRUE(port.Finish(&message)) << message;
  server.join();
  EXPECT_TRUE(received == "\x1b(s10H" + big) << received.size();
}

TEST(SocketPort, NobodyListening) {
  SocketTarget target;
  {
    Listener closed;
    target = closed.target();
  }
  SocketPort port(target, kQuick);
  PortResult result = port.Write("AB");
  EXPECT_EQ(result.accepted, 0u);
  EXPECT_EQ(result.status, PrinterStatus::kTimeout);
  // The end names the cause of the time-out.
  std::string message;
  EXPECT_FALSE(port.Finish(&message));
  EXPECT_EQ(message, "socket://" + target.host + ":" + target.port +
                         ": the printer cannot be reached (Connection refused)");
}

TEST(SocketPort, AnUnknownHostIsNamed) {
  SocketPort port({"printer.invalid", "9100"}, kQuick);
  EXPECT_EQ(port.Write("AB").status, PrinterStatus::kTimeout);
  std::string message;
  EXPECT_FALSE(port.Finish(&message));
  EXPECT_EQ(message.rfind("socket://printer.invalid:9100: the printer cannot be reached (the name "
                          "printer.invalid is not known: ",
                          0),
            0u)
      << message;
}

TEST(SocketPort, APrinterThatStopsReadingStopsTheStatementItDidNotTake) {
  // A setup file's worth of bytes to a printer whose small buffer is full: the kernel does not
  // take it all on the printer's behalf, so the statement itself is the time-out.
  Listener printer(4, 4096);
  int connection = -1;
  std::thread server([&] { connection = printer.Accept(); });
  SocketPort port(printer.target(), {.connect_ms = 5000, .stall_ms = 300, .finish_ms = 200});
  const PortResult result = port.Write(std::string(35000, 'x'));
  server.join();
  EXPECT_EQ(result.status, PrinterStatus::kTimeout);
  EXPECT_LT(result.accepted, 35000u);
  close(connection);
}

TEST(SocketPort, AConnectionThatIsNeverTaken) {
  // A listener that accepts nobody and has room for no more connections: the handshake of
  // further connections is not answered.
  Listener busy(0);
  SocketTarget target = busy.target();
  std::vector<std::unique_ptr<SocketPort>> fillers;
  for (int i = 0; i < 2; ++i) {
    fillers.push_back(std::make_unique<SocketPort>(target, kQuick));
    fillers.back()->Write("x");
  }
  auto start = std::chrono::steady_clock::now();
  SocketPort port(target, kQuick);
  PortResult result = port.Write("AB");
  EXPECT_EQ(result.status, PrinterStatus::kTimeout);
  EXPECT_EQ(result.accepted, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(SocketPort, APrinterThatStopsTakingBytes) {
  Listener printer(4, 4096);
  int connection = -1;
  std::thread server([&] { connection = printer.Accept(); });
  SocketPort port(printer.target(), kQuick);
  const std::string statement(16 << 20, 'x');
  PortResult result = port.Write(statement);
  server.join();
  EXPECT_EQ(result.status, PrinterStatus::kTimeout);
  EXPECT_GT(result.accepted, 0u);
  EXPECT_LT(result.accepted, statement.size());
  std::string message;
  EXPECT_FALSE(port.Finish(&message));
  EXPECT_NE(message.find("socket://127.0.0.1:"), std::string::npos) << message;
  EXPECT_NE(message.find("the printer did not take the last"), std::string::npos) << message;
  close(connection);
}

TEST(SocketPort, APrinterThatAcceptsButNeverReadsIsATimeOutDuringTheRun) {
  // The kernel takes the statement, but the printer acknowledges only what fits its small
  // buffer: the rest stays unacknowledged.
  Listener printer(4, 4096);
  int connection = -1;
  std::thread server([&] { connection = printer.Accept(); });
  SocketPort port(printer.target(), {.connect_ms = 5000, .stall_ms = 300, .finish_ms = 200});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.Write(std::string(12000, 'x')).status, PrinterStatus::kOk);
  server.join();
  // The statements that follow are small and fit the kernel's buffer; one of them finds that
  // nothing more was acknowledged for the stall time, and fails whole.
  PortResult result{0, PrinterStatus::kOk};
  while (result.status == PrinterStatus::kOk &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    result = port.Write("next statement");
  }
  EXPECT_EQ(result.status, PrinterStatus::kTimeout);
  EXPECT_EQ(result.accepted, 0u);
  // Not before the stall time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  close(connection);
}

TEST(SocketPort, APrinterThatReadsSlowlyIsNoTimeOut) {
  // Each statement finds bytes unacknowledged, but fewer each time.
  Listener printer(4, 4096);
  std::string received;
  std::thread server([&] {
    int connection = printer.Accept();
    char buffer[1024];
    ssize_t got;
    while ((got = read(connection, buffer, sizeof buffer)) > 0) {
      received.append(buffer, static_cast<size_t>(got));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(connection);
  });
  SocketPort port(printer.target(), {.connect_ms = 5000, .stall_ms = 300, .finish_ms = 5000});
  std::string sent;
  for (int i = 0; i < 8; ++i) {
    std::string statement(12000, static_cast<char>('a' + i));
    EXPECT_EQ(port.Write(statement).status, PrinterStatus::kOk) << i;
    sent += statement;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string message;
  EXPECT_TRUE(port.Finish(&message)) << message;
  server.join();
  EXPECT_TRUE(received == sent) << received.size();
}

TEST(SocketPort, APrinterThatClosesAfterSomeBytes) {
  Listener printer;
  std::string received;
  std::thread server([&] {
    int connection = printer.Accept();
    char buffer[5];
    size_t got = 0;
    while (got < sizeof buffer) {
      ssize_t n = read(connection, buffer + got, sizeof buffer - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    received.assign(buffer, got);
    linger reset{1, 0};  // close with a reset, as a printer that is switched off mid-job
    setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(connection);
  });
  SocketPort port(printer.target(), kPatient);
  EXPECT_EQ(port.Write("HELLO").status, PrinterStatus::kOk);
  server.join();
  PortResult result{0, PrinterStatus::kOk};
  for (int i = 0; i < 200 && result.status == PrinterStatus::kOk; ++i) {
    result = port.Write("more");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(result.status, PrinterStatus::kIoError);
  EXPECT_EQ(received, "HELLO");
  PortResult after = port.Write("again");
  EXPECT_EQ(after.accepted, 0u);
  EXPECT_EQ(after.status, PrinterStatus::kIoError);
  std::string message;
  EXPECT_TRUE(port.Finish(&message)) << message;  // the error was reported already
}

TEST(SocketPort, APrinterThatKeepsTheConnectionOpenAtTheEnd) {
  Listener printer;
  int connection = -1;
  std::string received;
  std::thread server([&] {
    connection = printer.Accept();
    received = testing::ReadUntilEnd(connection);
  });
  SocketPort port(printer.target(), kQuick);
  EXPECT_EQ(port.Write("JOB").status, PrinterStatus::kOk);
  auto start = std::chrono::steady_clock::now();
  std::string message;
  EXPECT_TRUE(port.Finish(&message)) << message;
  server.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(received, "JOB");
  close(connection);
}

TEST(SocketTarget, Forms) {
  struct Case {
    std::string text;
    bool ok;
    std::string host;
    std::string port;
  };
  const Case cases[] = {
      {"socket://printer", true, "printer", "9100"},
      {"socket://192.168.1.20:9101", true, "192.168.1.20", "9101"},
      {"socket://[::1]:9100", true, "::1", "9100"},
      {"socket://[fe80::1%eth0]", true, "fe80::1%eth0", "9100"},
      {"socket://deskjet.local:1", true, "deskjet.local", "1"},
      {"socket://", false, "", ""},
      {"socket://:9100", false, "", ""},
      {"socket://printer:", false, "", ""},
      {"socket://printer:0", false, "", ""},
      {"socket://printer:65536", false, "", ""},
      {"socket://printer:91x", false, "", ""},
      {"socket://printer/queue", false, "", ""},
      {"socket://[::1", false, "", ""},
      {"socket:printer", false, "", ""},
  };
  for (const Case& c : cases) {
    SocketTarget target;
    std::string error;
    EXPECT_EQ(ParseSocketTarget(c.text, &target, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(target.host, c.host) << c.text;
      EXPECT_EQ(target.port, c.port) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

}  // namespace
}  // namespace talven::printers
