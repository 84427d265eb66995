#include "testing/fake_ipp_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace talven::testing {
namespace {

// IPP value tags and group tags used here.
constexpr uint8_t kOperationGroup = 0x01;
constexpr uint8_t kJobGroup = 0x02;
constexpr uint8_t kEndOfAttributes = 0x03;
constexpr uint8_t kPrinterGroup = 0x04;
constexpr uint8_t kInteger = 0x21;
constexpr uint8_t kBoolean = 0x22;
constexpr uint8_t kEnum = 0x23;
constexpr uint8_t kText = 0x41;
constexpr uint8_t kName = 0x42;
constexpr uint8_t kKeyword = 0x44;
constexpr uint8_t kUri = 0x45;
constexpr uint8_t kCharset = 0x47;
constexpr uint8_t kLanguage = 0x48;
constexpr uint8_t kMimeType = 0x49;

constexpr int kPrintJob = 0x0002;
constexpr int kGetPrinterAttributes = 0x000B;
constexpr int kCreateJob = 0x0005;
constexpr int kSendDocument = 0x0006;

void Put16(std::string& out, int value) {
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
  out.push_back(static_cast<char>(value & 0xFF));
}

void Put32(std::string& out, int value) {
  Put16(out, (value >> 16) & 0xFFFF);
  Put16(out, value & 0xFFFF);
}

void PutAttribute(std::string& out, uint8_t tag, std::string_view name, std::string_view value) {
  out.push_back(static_cast<char>(tag));
  Put16(out, static_cast<int>(name.size()));
  out += name;
  Put16(out, static_cast<int>(value.size()));
  out += value;
}

std::string Int32(int value) {
  std::string out;
  Put32(out, value);
  return out;
}

// Reads one connection's bytes as they come.
class Reader {
 public:
  Reader(int fd, const std::atomic<bool>& stop, int pause_ms)
      : fd_(fd), stop_(stop), pause_ms_(pause_ms) {}
  std::optional<std::string> Line() {
    for (;;) {
      size_t end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return line;
      }
      if (!Fill()) return std::nullopt;
    }
  }
  std::optional<std::string> Bytes(size_t size) {
    while (buffer_.size() < size) {
      if (!Fill()) return std::nullopt;
    }
    std::string bytes = buffer_.substr(0, size);
    buffer_.erase(0, size);
    return bytes;
  }

 private:
  bool Fill() {
    pollfd p{fd_, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, 20)) == 0 && !stop_) {
    }
    if (ready <= 0) return false;
    char chunk[4096];
    ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(got));
    // A slow printer: the bytes come no faster than one chunk per pause.
    if (pause_ms_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms_));
    return true;
  }
  int fd_;
  const std::atomic<bool>& stop_;
  int pause_ms_;
  std::string buffer_;
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

}  // namespace

FakeIppServer::FakeIppServer(std::string queue, int job_status, int read_pause_ms)
    : queue_(std::move(queue)),
      job_status_(job_status),
      read_pause_ms_(read_pause_ms),
      listener_(8, read_pause_ms > 0 ? 4096 : 0) {
  thread_ = std::thread([this] { Serve(); });
}

FakeIppServer::~FakeIppServer() {
  stop_ = true;
  thread_.join();
}

std::string FakeIppServer::address() const { return listener_.address(); }

std::vector<FakeIppServer::Request> FakeIppServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void FakeIppServer::Serve() {
  while (!stop_) {
    int fd = listener_.AcceptWithin(20);
    if (fd < 0) continue;
    // libcups keeps one connection open while it opens another.
    connections_.emplace_back([this, fd] {
      ServeConnection(fd);
      close(fd);
    });
  }
  for (std::thread& connection : connections_) connection.join();
}

void FakeIppServer::ServeConnection(int fd) {
  Reader reader(fd, stop_, read_pause_ms_);
  while (!stop_) {
    std::optional<std::string> request_line = reader.Line();
    if (!request_line) return;
    if (request_line->empty()) continue;
    long length = -1;
    bool chunked = false;
    bool expect_continue = false;
    for (;;) {
      std::optional<std::string> header = reader.Line();
      if (!header) return;
      if (header->empty()) break;
      std::string lower;
      for (char c : *header) lower.push_back(static_cast<char>(std::tolower(c)));
      if (lower.rfind("content-length:", 0) == 0) length = std::atol(lower.c_str() + 15);
      if (lower.find("transfer-encoding: chunked") == 0) chunked = true;
      if (lower.find("expect: 100-continue") == 0) expect_continue = true;
    }
    if (expect_continue) WriteAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    std::string body;
    if (chunked) {
      for (;;) {
        std::optional<std::string> size_line = reader.Line();
        if (!size_line) return;
        size_t size = std::strtoul(size_line->c_str(), nullptr, 16);
        std::optional<std::string> chunk = reader.Bytes(size + 2);
        if (!chunk) return;
        if (size == 0) break;
        body += chunk->substr(0, size);
      }
    } else if (length > 0) {
      std::optional<std::string> bytes = reader.Bytes(static_cast<size_t>(length));
      if (!bytes) return;
      body = *bytes;
    }
    if (request_line->rfind("POST ", 0) != 0 || body.size() < 9) {
      WriteAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
      continue;
    }

    auto u8 = [&](size_t pos) { return static_cast<uint8_t>(body[pos]); };
    auto u16 = [&](size_t pos) { return (u8(pos) << 8) | u8(pos + 1); };
    Request request;
    int version = u16(0);
    request.operation = u16(2);
    int request_id = (u16(4) << 16) | u16(6);
    size_t pos = 8;
    while (pos < body.size()) {
      uint8_t tag = u8(pos++);
      if (tag == kEndOfAttributes) break;
      if (tag < 0x10) continue;  // a group tag
      if (pos + 2 > body.size()) break;
      size_t name_size = static_cast<size_t>(u16(pos));
      pos += 2;
      std::string name = body.substr(pos, name_size);
      pos += name_size;
      if (pos + 2 > body.size()) break;
      size_t value_size = static_cast<size_t>(u16(pos));
      pos += 2;
      std::string value = body.substr(pos, value_size);
      pos += value_size;
      if (!name.empty()) request.attributes.emplace(name, value);
    }
    request.document = pos < body.size() ? body.substr(pos) : "";
    std::string response = Respond(request, request_id, version);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                     std::to_string(response.size()) + "\r\n\r\n" + response);
  }
}

std::string FakeIppServer::Respond(const Request& request, int request_id, int version) {
  const std::string uri = "ipp://" + address() + "/printers/" + queue_;
  int status = 0;
  std::string groups;
  groups.push_back(static_cast<char>(kOperationGroup));
  PutAttribute(groups, kCharset, "attributes-charset", "utf-8");
  PutAttribute(groups, kLanguage, "attributes-natural-language", "en");
  std::string printer_uri =
      request.attributes.count("printer-uri") ? request.attributes.at("printer-uri") : "";
  bool known = printer_uri.size() >= queue_.size() + 1 &&
               printer_uri.compare(printer_uri.size() - queue_.size() - 1, std::string::npos,
                                   "/" + queue_) == 0;
  if (!known) {
    status = 0x0406;  // client-error-not-found
    PutAttribute(groups, kText, "status-message", "The printer or class does not exist.");
  } else if (request.operation == kGetPrinterAttributes) {
    groups.push_back(static_cast<char>(kPrinterGroup));
    PutAttribute(groups, kName, "printer-name", queue_);
    PutAttribute(groups, kUri, "printer-uri-supported", uri);
    PutAttribute(groups, kKeyword, "uri-security-supported", "none");
    PutAttribute(groups, kKeyword, "uri-authentication-supported", "none");
    PutAttribute(groups, kEnum, "printer-state", Int32(3));
    PutAttribute(groups, kBoolean, "printer-is-accepting-jobs", std::string(1, '\1'));
    PutAttribute(groups, kMimeType, "document-format-supported", "application/octet-stream");
    PutAttribute(groups, kMimeType, "", "application/vnd.cups-raw");
  } else if (request.operation == kPrintJob || request.operation == kCreateJob ||
             request.operation == kSendDocument) {
    status = job_status_;
    groups.push_back(static_cast<char>(kJobGroup));
    PutAttribute(groups, kInteger, "job-id", Int32(42));
    PutAttribute(groups, kUri, "job-uri", "ipp://" + address() + "/jobs/42");
    PutAttribute(groups, kEnum, "job-state", Int32(3));
  } else {
    status = 0x0501;  // server-error-operation-not-supported
  }
  groups.push_back(static_cast<char>(kEndOfAttributes));
  std::string out;
  Put16(out, version);
  Put16(out, status);
  Put32(out, request_id);
  return out + groups;
}

}  // namespace talven::testing
