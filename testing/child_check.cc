#include "testing/child_check.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace talven::testing {

std::string CheckInChild(const std::function<std::string()>& check) {
  int report[2];
  if (pipe(report) != 0) return "no pipe for the child's report";
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return "no child process";
  }
  if (child == 0) {
    close(report[0]);
    std::string failed;
    try {
      failed = check();
    } catch (...) {
      failed = "the check threw an exception";  // never back into the test in the child
    }
    // The report is all the child says: it ends without running the test's exit handlers.
    for (size_t put = 0; put < failed.size();) {
      const ssize_t wrote = write(report[1], failed.data() + put, failed.size() - put);
      if (wrote <= 0) _exit(1);
      put += static_cast<size_t>(wrote);
    }
    _exit(0);
  }
  close(report[1]);
  std::string failed;
  char buffer[256];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) != 0;) {
    if (got > 0) {
      failed.append(buffer, static_cast<size_t>(got));
    } else if (errno != EINTR) {
      break;
    }
  }
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    failed += "the check ended by signal " + std::to_string(WTERMSIG(status));
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    failed += "the check's report was cut short";
  }
  return failed;
}

bool BecomeUser(uid_t id) {
  return setgroups(0, nullptr) == 0 && setresgid(id, id, id) == 0 && setresuid(id, id, id) == 0;
}

}  // namespace talven::testing
