#include "temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace talven::preview {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The names as C strings, for the handler. The program is single-threaded and the list is
// changed only with the signals blocked, so the handler never sees it half changed.
std::vector<char*>& Names() {
  static auto* names = new std::vector<char*>;
  return *names;
}

/// Blocks the handled signals for its lifetime.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

extern "C" void RemoveAndReraise(int signal_number) {
  for (char* name : Names()) unlink(name);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

}  // namespace

int CreateRegisteredTemporary(std::string& pattern, int suffix_length) {
  SignalsBlocked blocked;
  const int fd = mkstemps(pattern.data(), suffix_length);
  if (fd < 0) return -1;
  if (char* copy = strdup(pattern.c_str())) Names().push_back(copy);
  return fd;
}

void ForgetTemporary(const std::string& path) {
  char* removed = nullptr;
  {
    SignalsBlocked blocked;
    auto& names = Names();
    const auto found =
        std::find_if(names.begin(), names.end(), [&](const char* name) { return path == name; });
    if (found == names.end()) return;
    removed = *found;
    names.erase(found);
  }
  std::free(removed);
}

void RemoveTemporariesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveAndReraise;
  sigemptyset(&action.sa_mask);
  for (const int s : kSignals) sigaddset(&action.sa_mask, s);
  for (const int s : kSignals) sigaction(s, &action, nullptr);
}

}  // namespace talven::preview
