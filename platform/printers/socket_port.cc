#include "platform/printers/socket_port.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/printers/deadline_write.h"
#include "platform/signals/stop_request.h"

namespace talven::printers {
namespace {

constexpr std::string_view kScheme = "socket://";
constexpr const char* kRawPort = "9100";

using Clock = std::chrono::steady_clock;

// What the kernel may hold of the job for the printer: about what a printer's own input buffer
// holds (the kernel doubles the value it is given), so that a printer that stops reading stops
// the statement that it did not take, not one some 35 KB later.
constexpr int kSendBuffer = 8 * 1024;
// How long a wait at the end goes on before the wait notice tells of it.
constexpr int kNoticeAfterMs = 1000;

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A non-blocking connection to one address, or -1 with the errno value of the failure in
// `*error`.
int ConnectTo(const addrinfo& address, Clock::time_point deadline, int* error_out) {
  int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  address.ai_protocol);
  if (fd < 0) {
    *error_out = errno;
    return -1;
  }
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
  if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return fd;
  *error_out = errno;
  if (errno == EINPROGRESS) {
    pollfd p[2] = {{fd, POLLOUT, 0}, {signals::StopWakeFd(), POLLIN, 0}};
    int ready;
    do ready = poll(p, 2, MillisecondsLeft(deadline));
    while (ready < 0 && errno == EINTR);
    if (signals::PendingStopSignal() != 0) {
      close(fd);
      signals::ThrowIfStopRequested();
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
      return fd;
    }
    *error_out = ready > 0 ? error : ETIMEDOUT;
  }
  close(fd);
  return -1;
}

}  // namespace

bool ParseSocketTarget(std::string_view target, SocketTarget* parsed, std::string* error) {
  if (target.substr(0, kScheme.size()) != kScheme) {
    *error = "a network printer is written socket://HOST or socket://HOST:PORT";
    return false;
  }
  std::string_view rest = target.substr(kScheme.size());
  // User information ("user:password@") is never read as host and port.
  if (rest.substr(0, rest.find('/')).find('@') != std::string_view::npos) {
    *error = "a network printer's raw port takes no user name or password (USER@)";
    return false;
  }
  std::string_view host = rest;
  std::string_view port;
  bool bracketed = !rest.empty() && rest.front() == '[';
  if (bracketed) {
    size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      *error = "the IPv6 address has no closing ]";
      return false;
    }
    host = rest.substr(1, close - 1);
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        *error = "only :PORT may follow the address";
        return false;
      }
      port = after.substr(1);
      if (port.empty()) port = "?";
    }
  } else if (size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (port.empty()) port = "?";
  }
  const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
  if (host.empty() ||
      host.find_first_of(bracketed ? "/[]@ " : "/[]:@ ") != std::string_view::npos ||
      std::any_of(host.begin(), host.end(), control)) {
    *error = "no host name, or a host name with a character that does not belong there";
    return false;
  }
  if (!port.empty()) {
    long number = 0;
    for (char c : port) {
      if (c < '0' || c > '9' || number > 65535) {
        number = -1;
        break;
      }
      number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 65535) {
      *error = "the port is not a number from 1 to 65535";
      return false;
    }
  }
  parsed->host = std::string(host);
  parsed->port = port.empty() ? kRawPort : std::string(port);
  return true;
}

SocketPort::SocketPort(SocketTarget target, SocketTiming timing, terminal::WaitNotice* wait_notice)
    : target_(std::move(target)), timing_(timing), wait_notice_(wait_notice) {}

SocketPort::~SocketPort() {
  if (fd_ >= 0) close(fd_);
}

std::string SocketPort::Name() const {
  bool ipv6 = target_.host.find(':') != std::string::npos;
  return std::string(kScheme) + (ipv6 ? "[" + target_.host + "]" : target_.host) + ":" +
         target_.port;
}

PrinterStatus SocketPort::Connect() {
  auto deadline = Clock::now() + std::chrono::milliseconds(timing_.connect_ms);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  if (const int error =
          getaddrinfo(target_.host.c_str(), target_.port.c_str(), &hints, &addresses)) {
    // A printer that cannot be found does not answer.
    cause_ = "the printer cannot be reached (the name " + target_.host +
             " is not known: " + gai_strerror(error) + ")";
    return PrinterStatus::kTimeout;
  }
  int error = ETIMEDOUT;
  for (addrinfo* a = addresses; a && fd_ < 0 && MillisecondsLeft(deadline) > 0; a = a->ai_next) {
    fd_ = ConnectTo(*a, deadline, &error);
  }
  freeaddrinfo(addresses);
  if (fd_ < 0) {
    cause_ = "the printer cannot be reached (" +
             (error == ETIMEDOUT
                  ? "no answer within " + std::to_string(timing_.connect_ms / 1000) + " seconds"
                  : std::string(std::strerror(error))) +
             ")";
    return PrinterStatus::kTimeout;
  }
  // Bytes the printer does not acknowledge in time break the connection as a time-out.
  unsigned int user_timeout = static_cast<unsigned int>(timing_.stall_ms);
  setsockopt(fd_, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout, sizeof user_timeout);
  return PrinterStatus::kOk;
}

bool SocketPort::AcknowledgementsStalled() {
  int unacknowledged = 0;
  if (ioctl(fd_, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged < 0) return false;
  size_t acknowledged = sent_ - std::min(sent_, static_cast<size_t>(unacknowledged));
  auto now = Clock::now();
  if (unacknowledged == 0 || acknowledged != acknowledged_) {
    acknowledged_ = acknowledged;
    acknowledged_at_ = now;
    return false;
  }
  return now - acknowledged_at_ >= std::chrono::milliseconds(timing_.stall_ms);
}

PortResult SocketPort::Write(std::string_view bytes) {
  if (broken_) return {0, PrinterStatus::kIoError};
  if (fd_ < 0) {
    PrinterStatus connected = Connect();
    if (connected != PrinterStatus::kOk) return {0, connected};
    acknowledged_at_ = Clock::now();
  }
  if (AcknowledgementsStalled()) return {0, PrinterStatus::kTimeout};
  DeadlineWriteResult result = WriteWithDeadline(fd_, bytes, timing_.stall_ms, true);
  sent_ += result.done;
  AcknowledgementsStalled();  // what the printer has acknowledged so far is the new mark
  switch (result.outcome) {
    case DeadlineWriteResult::Outcome::kDone:
      return {result.done, PrinterStatus::kOk};
    case DeadlineWriteResult::Outcome::kStalled:
      return {result.done, PrinterStatus::kTimeout};
    case DeadlineWriteResult::Outcome::kFailed:
      break;
  }
  if (result.error == ETIMEDOUT) return {result.done, PrinterStatus::kTimeout};
  broken_ = true;  // the rest of the job cannot follow what went out
  return {result.done, PrinterStatus::kIoError};
}

bool SocketPort::Finish(std::string* message) {
  if (fd_ < 0) {
    // A printer that could not be reached was an error 24; the line says why.
    if (cause_.empty()) return true;
    *message = Name() + ": " + cause_;
    cause_.clear();
    return false;
  }
  shutdown(fd_, SHUT_WR);
  // The printer closes its side once it has the whole job; whatever it sends back is dropped.
  const auto started = Clock::now();
  auto deadline = started + std::chrono::milliseconds(timing_.finish_ms);
  const auto notice_at = started + std::chrono::milliseconds(kNoticeAfterMs);
  bool told = false;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    int wait = MillisecondsLeft(deadline);
    if (!told && wait_notice_ != nullptr) wait = std::min(wait, MillisecondsLeft(notice_at));
    int ready = poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0 && !told && wait_notice_ != nullptr && Clock::now() < deadline) {
      told = true;
      wait_notice_->Begin(Name() + ": waiting for the printer to take the rest of the job");
      continue;
    }
    if (ready <= 0) break;
    char buffer[512];
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0 && !(got < 0 && errno == EINTR)) break;
  }
  if (told) wait_notice_->End();
  int unacknowledged = 0;
  bool lost = !broken_ && ioctl(fd_, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0;
  close(fd_);
  fd_ = -1;
  if (lost) {
    *message = Name() + ": the printer did not take the last " + std::to_string(unacknowledged) +
               " bytes of the output";
    return false;
  }
  return true;
}

}  // namespace talven::printers
