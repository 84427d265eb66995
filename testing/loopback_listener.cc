#include "testing/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace talven::testing {
namespace {

// A socket bound to 127.0.0.1 on a port the kernel picks; its port in `*port`.
int BindLoopback(int receive_buffer, int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  if (receive_buffer > 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    throw std::runtime_error("no loopback port could be bound");
  }
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

LoopbackListener::LoopbackListener(int backlog, int receive_buffer) {
  fd_ = BindLoopback(receive_buffer, &port_);
  if (listen(fd_, backlog) != 0) {
    Close();
    throw std::runtime_error("listen failed");
  }
}

LoopbackListener::~LoopbackListener() { Close(); }

int LoopbackListener::Accept() {
  if (fd_ < 0) return -1;
  int connection;
  do connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  while (connection < 0 && errno == EINTR);
  return connection;
}

int LoopbackListener::AcceptWithin(int timeout_ms) {
  if (fd_ < 0) return -1;
  pollfd p{fd_, POLLIN, 0};
  int ready;
  do ready = poll(&p, 1, timeout_ms);
  while (ready < 0 && errno == EINTR);
  return ready > 0 ? Accept() : -1;
}

void LoopbackListener::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::string LoopbackListener::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string ReadUntilEnd(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

int FreeLoopbackPort() {
  int port = 0;
  close(BindLoopback(0, &port));
  return port;
}

}  // namespace talven::testing
