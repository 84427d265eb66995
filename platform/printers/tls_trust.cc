#include "platform/printers/tls_trust.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/files/posix_disk_writer.h"

namespace talven::printers {
namespace {

// Makes `path` and the folders above it that are missing, readable by the user only.
bool MakeFolders(const std::string& path, std::string* error) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = "cannot make the folder " + part + ": " + std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

// The host and port as a file name: what is not a letter, digit, '.' or '-' becomes '_'.
std::string FileName(const std::string& host, int port) {
  std::string name = host;
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-';
    if (!plain) c = '_';
  }
  return name + "_" + std::to_string(port) + ".pem";
}

}  // namespace

std::string TrustFolder(const char* xdg_state_home, const char* home) {
  if (xdg_state_home && xdg_state_home[0] == '/') {
    return std::string(xdg_state_home) + "/talven/printers";
  }
  if (home && *home) return std::string(home) + "/.local/state/talven/printers";
  return "";
}

std::string CertificatePem(const std::string& der) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (size_t i = 0; i < der.size(); i += 3) {
    const size_t n = std::min<size_t>(3, der.size() - i);
    uint32_t bits = 0;
    for (size_t j = 0; j < 3; ++j) {
      bits = bits << 8 | (j < n ? static_cast<unsigned char>(der[i + j]) : 0);
    }
    for (size_t j = 0; j < 4; ++j) {
      base64 += j <= n ? kDigits[bits >> (18 - 6 * j) & 63] : '=';
    }
  }
  std::string pem = "-----BEGIN CERTIFICATE-----\n";
  for (size_t i = 0; i < base64.size(); i += 64) pem += base64.substr(i, 64) + "\n";
  return pem + "-----END CERTIFICATE-----\n";
}

Trust CheckPrinterCertificate(const std::string& folder, const std::string& host, int port,
                              const std::string& der, std::string* file, std::string* error) {
  *file = folder + "/" + FileName(host, port);
  const std::string pem = CertificatePem(der);
  std::ifstream in(*file, std::ios::binary);
  if (in.is_open()) {
    const std::string kept(std::istreambuf_iterator<char>(in), {});
    return kept == pem ? Trust::kKnown : Trust::kChanged;
  }
  if (folder.empty()) {
    *error = "there is no folder to keep its certificate in (HOME is not set)";
    return Trust::kUnsaved;
  }
  if (!MakeFolders(folder, error)) return Trust::kUnsaved;
  std::unique_ptr<DiskWriter> writer;
  int failure =
      files::OpenReplacingWriter(*file, files::TemporaryKind::kUnnamedWhereSupported, &writer);
  if (failure == 0) failure = writer->Write(pem);
  if (failure == 0) failure = writer->Commit();
  if (failure != 0) {
    *error = "cannot keep its certificate in " + *file + ": " + files::FailureText(failure, 0);
    return Trust::kUnsaved;
  }
  return Trust::kFirstUse;
}

}  // namespace talven::printers
