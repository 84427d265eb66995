// How long talven-preview --show takes to put the dot ruler's page on the screen, in each form,
// next to the time it takes to write the page's PNG. The terminal is a pseudo-terminal of
// COLUMNS x ROWS cells of 10 x 20 pixels that answers the program's questions as a terminal with
// sixels, with kitty graphics, or with neither, does. Two times per form: from the start of the
// program, and from the terminal's last answer, to the prompt under the picture written.
// Usage: talven_show_bench [REPEATS [COLUMNS ROWS]]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/fixture_streams.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kPreview = TALVEN_PREVIEW_BINARY;

struct Form {
  const char* name;
  const char* answer;  // to the questions, ending with the device attributes
};

constexpr Form kForms[] = {
    {"sixel", "\x1b[6;20;10t\x1b[?62;4;22c"},
    {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c"},
    {"symbols", "\x1b[?62;22c"},
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Shown {
  double from_start = 0;
  double from_answer = 0;
  size_t bytes = 0;
  int dpi = 0;
};

// Runs --show on a pseudo-terminal that answers as `form` does.
bool ShowOnce(const fs::path& dir, const Form& form, int columns, int rows, Shown* shown) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_xpixel = static_cast<unsigned short>(columns * 10);
  size.ws_ypixel = static_cast<unsigned short>(rows * 20);
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("LANG", "C.UTF-8", 1);
    execl(kPreview.c_str(), kPreview.c_str(), "page.prn", "--show", "--fonts", "fonts.map",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string out;
  Clock::time_point answered{};
  bool done = false;
  const auto deadline = start + std::chrono::seconds(20);
  while (!done && Clock::now() < deadline) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 1000) <= 0) continue;
    char buffer[65536];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<size_t>(got));
    if (answered == Clock::time_point{} && out.find("\x1b[c") != std::string::npos) {
      answered = Clock::now();
      const std::string answer = form.answer;
      if (write(master, answer.data(), answer.size()) < 0) break;
    }
    if (out.find("any key to end") != std::string::npos) {
      const auto now = Clock::now();
      shown->from_start = Ms(now - start);
      shown->from_answer = Ms(now - answered);
      shown->bytes = out.size();
      const size_t at = out.find("shown at ");
      shown->dpi = at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 9);
      done = true;
    }
  }
  if (write(master, "q", 1) < 0) kill(pid, SIGTERM);
  // The summary is written after the terminal is given back: read until the program ends.
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 5000) <= 0) break;
    char buffer[4096];
    if (read(master, buffer, sizeof buffer) <= 0) break;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return done;
}

// The time talven-preview takes to write the page as a PNG at `dpi`.
double WritePng(const fs::path& dir, int dpi) {
  const std::string command = "cd '" + dir.string() + "' && '" + kPreview +
                              "' page.prn --fonts fonts.map -o page.png --dpi " +
                              std::to_string(dpi) + " 2>/dev/null";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return Ms(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int columns = argc > 3 ? std::atoi(argv[2]) : 80;
  const int rows = argc > 3 ? std::atoi(argv[3]) : 25;
  char dir_template[] = "/tmp/talven-show-bench-XXXXXX";
  if (mkdtemp(dir_template) == nullptr) return 1;
  const fs::path dir(dir_template);
  std::ofstream(dir / "page.prn", std::ios::binary)
      << talven::render::testing::MirelaStream("12", "");
  std::ofstream(dir / "fonts.map") << "12 proportional 14 0 DejaVu Sans\n";

  std::printf("the dot ruler's page, %dx%d cells of 10x20 pixels, median of %d runs\n", columns,
              rows, repeats);
  std::printf("%-10s %8s %12s %14s %10s\n", "form", "dpi", "start (ms)", "answer (ms)", "bytes");
  int shown_dpi = 0;
  for (const Form& form : kForms) {
    std::vector<double> from_start;
    std::vector<double> from_answer;
    Shown shown;
    for (int i = 0; i < repeats; ++i) {
      if (!ShowOnce(dir, form, columns, rows, &shown)) {
        std::fprintf(stderr, "%s: the picture never came\n", form.name);
        fs::remove_all(dir);
        return 1;
      }
      from_start.push_back(shown.from_start);
      from_answer.push_back(shown.from_answer);
    }
    if (form.name == std::string("sixel")) shown_dpi = shown.dpi;
    std::printf("%-10s %8d %12.1f %14.1f %10zu\n", form.name, shown.dpi, Median(from_start),
                Median(from_answer), shown.bytes);
  }
  for (const int dpi : {std::max(25, shown_dpi), 300}) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) times.push_back(WritePng(dir, dpi));
    std::printf("%-10s %8d %12.1f\n", "png file", dpi, Median(times));
  }
  fs::remove_all(dir);
  return 0;
}
