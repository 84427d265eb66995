#include "platform/files/link_walk.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

namespace talven::files {
namespace {

constexpr int kLinkLimit = 40;  // as the kernel's own limit on links in a path

// The components of `path` in front of `rest` (empty ones and "." dropped).
void PushComponents(const std::string& path, std::deque<std::string>* rest) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  rest->insert(rest->begin(), parts.begin(), parts.end());
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Whether a link owned by `link_owner` in `folder` may be followed.
bool MayFollow(const std::string& folder, uid_t link_owner) {
  struct stat st;
  if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
  const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
  return !shared || link_owner == geteuid() || link_owner == st.st_uid;
}

}  // namespace

int ResolveLinks(const std::string& path, std::string* target) {
  // `done` never holds a link, so a ".." after it means what the kernel makes of it.
  std::string done = !path.empty() && path.front() == '/' ? "/" : "";
  std::deque<std::string> rest;
  PushComponents(path, &rest);
  int links = 0;
  while (!rest.empty()) {
    const std::string part = rest.front();
    rest.pop_front();
    const std::string next = Join(done, part);
    struct stat st;
    if (lstat(next.c_str(), &st) != 0) {
      if (errno != ENOENT || !rest.empty()) return errno;
      *target = next;  // a new file: the walk ends at its name
      return 0;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kLinkLimit) return ELOOP;
      if (!MayFollow(done, st.st_uid)) return EACCES;
      char to[PATH_MAX];
      const ssize_t size = readlink(next.c_str(), to, sizeof to);
      if (size < 0) return errno;
      if (static_cast<size_t>(size) == sizeof to) return ENAMETOOLONG;
      const std::string link(to, static_cast<size_t>(size));
      if (link.empty()) return ENOENT;
      if (link.front() == '/') done = "/";
      PushComponents(link, &rest);
      continue;
    }
    if (!rest.empty() && !S_ISDIR(st.st_mode)) return ENOTDIR;
    done = next;
  }
  *target = done.empty() ? "." : done;
  return 0;
}

}  // namespace talven::files
