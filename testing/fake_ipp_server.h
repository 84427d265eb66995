#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/loopback_listener.h"

namespace talven::testing {

/// A print spooler on 127.0.0.1 that speaks just enough IPP over HTTP for libcups to look up
/// one queue, create a job on it and send it one document. It records what it was sent.
class FakeIppServer {
 public:
  /// `refusal`: when not empty, Create-Job fails with this status message.
  explicit FakeIppServer(std::string queue, std::string refusal = "");
  ~FakeIppServer();

  /// host:port, for CUPS_SERVER.
  std::string address() const;

  struct Request {
    int operation;
    std::map<std::string, std::string> attributes;  ///< the first value of each attribute
    std::string document;                           ///< the data after the attributes
  };
  /// The IPP requests received so far.
  std::vector<Request> requests() const;

 private:
  void Serve();
  void ServeConnection(int fd);
  std::string Respond(const Request& request, int request_id, int version);

  std::string queue_;
  std::string refusal_;
  LoopbackListener listener_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::vector<std::thread> connections_;
  std::thread thread_;
};

}  // namespace talven::testing
