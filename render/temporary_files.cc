#include "render/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/signals/held_stop_signals.h"

namespace talven::render {
namespace {

// The names as C strings, for the handler. The program is single-threaded and the list is
// changed only with the signals blocked, so the handler never sees it half changed.
std::vector<char*>& Names() {
  static auto* names = new std::vector<char*>;
  return *names;
}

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
  signals::HeldStopSignals blocked;
  const int fd = mkstemps(pattern.data(), suffix_length);
  if (fd < 0) return -1;
  if (char* copy = strdup(pattern.c_str())) Names().push_back(copy);
  return fd;
}

void ForgetTemporary(const std::string& path) {
  char* removed = nullptr;
  {
    signals::HeldStopSignals blocked;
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
  for (const int s : signals::kStopSignals) sigaddset(&action.sa_mask, s);
  for (const int s : signals::kStopSignals) sigaction(s, &action, nullptr);
}

}  // namespace talven::render
