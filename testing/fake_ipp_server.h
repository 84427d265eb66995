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
/// one queue and send it a job of one document (Print-Job, or Create-Job and Send-Document). It
/// records what it was sent. It is for what a real scheduler cannot be made to do: answer a job
/// with any status.
class FakeIppServer {
 public:
  /// `job_status`: the status of the answers to the job's requests (such as 0x0001
  /// successful-ok-ignored-or-substituted-attributes). `read_pause_ms` > 0 makes it a slow
  /// reader: a small receive buffer, and a pause after each read of at most 4 KB.
  explicit FakeIppServer(std::string queue, int job_status = 0, int read_pause_ms = 0);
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
  int job_status_;
  int read_pause_ms_;
  LoopbackListener listener_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::vector<std::thread> connections_;
  std::thread thread_;
};

}  // namespace talven::testing
