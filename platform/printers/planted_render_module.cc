// A library put where a program must not look for its drawing module: loaded, it leaves the
// file "planted-module-ran" in the current directory.
#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void LeaveAMark() {
  const int file = open("planted-module-ran", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (file >= 0) close(file);
}

}  // namespace
