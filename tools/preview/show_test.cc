// talven-preview --show on real terminals: xterm in its VT340 mode on a virtual X server, whose
// sixels are caught on their way in and decoded again, and tmux for the symbols.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "testing/fixture_streams.h"
#include "testing/process_state.h"
#include "testing/program_harness.h"
#include "testing/tmux_session.h"

namespace talven::preview {
namespace {

using talven::testing::CommandOutput;
using talven::testing::HaveTmuxAndBash;
using talven::testing::ScopedTempDir;
using talven::testing::TmuxSession;
using talven::testing::WaitForChild;
using talven::testing::WaitUntil;
namespace fixtures = talven::render::testing;

const std::string kPreview = TALVEN_PREVIEW_BINARY;

bool Found(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The number after "shown at " in `text`, the resolution the page was drawn at.
int ShownDpi(const std::string& text) {
  const size_t at = text.find("shown at ");
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 9);
}

// A child process, stopped (SIGTERM, then SIGKILL) by its id at the end.
class Child {
 public:
  // Runs `argv`; `keep_fd` stays open in the child as it is.
  explicit Child(const std::vector<std::string>& argv, int keep_fd = -1) {
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      for (int fd = 3; fd < 256; ++fd) {
        if (fd != keep_fd) close(fd);
      }
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (WaitForChild(pid_, 5000) < 0) {
      kill(pid_, SIGKILL);
      WaitForChild(pid_, 5000);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

 private:
  pid_t pid_ = -1;
};

// A virtual X server on a free display, which it names itself.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]),
                                             "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                    fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  /// The DISPLAY value; empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  std::optional<Child> server_;
  std::string name_;
};

// A picture, one grey level per pixel.
struct Grey {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> levels;
  bool Inked(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && levels[y * width + x] < 128;
  }
};

std::optional<Grey> ReadPng(const std::string& path) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return std::nullopt;
  }
  Grey grey;
  grey.width = cairo_image_surface_get_width(png);
  grey.height = cairo_image_surface_get_height(png);
  const cairo_format_t format = cairo_image_surface_get_format(png);
  const unsigned char* data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) {
      const unsigned char* row = data + static_cast<size_t>(y) * stride;
      uint32_t level = 0;
      if (format == CAIRO_FORMAT_A8) {
        level = 255 - row[x];
      } else if (format == CAIRO_FORMAT_A1) {
        level = (row[x / 8] >> (x % 8)) & 1 ? 0 : 255;
      } else {
        const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        level = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
      }
      grey.levels.push_back(static_cast<uint8_t>(level));
    }
  }
  cairo_surface_destroy(png);
  return grey;
}

// The share of the inked pixels of `a` that have ink of `b` within `radius` pixels.
double InkFoundWithin(const Grey& a, const Grey& b, int radius) {
  long inked = 0;
  long found = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (!a.Inked(x, y)) continue;
      ++inked;
      bool near = false;
      for (int dy = -radius; dy <= radius && !near; ++dy) {
        for (int dx = -radius; dx <= radius && !near; ++dx) near = b.Inked(x + dx, y + dy);
      }
      if (near) ++found;
    }
  }
  return inked == 0 ? 0 : static_cast<double>(found) / inked;
}

TEST(ShowTest, WithoutATerminalItSaysSoAndEndsWithStatusTwo) {
  ScopedTempDir dir;
  dir.WriteFile("page.prn", fixtures::MirelaStream("12", ""));
  EXPECT_EQ(CommandOutput("cd '" + dir.path().string() + "' && { '" + kPreview +
                          "' page.prn --show 2>err.txt; echo status=$?; } | cat"),
            "status=2\n");
  EXPECT_EQ(dir.ReadFile("err.txt"),
            "talven-preview: --show needs a terminal on standard output\n");
}

// xterm as a VT340 shows the page as sixels: what it receives, decoded again, is the PNG of the
// page at the same resolution, also with the measuring grid; a stop signal gives the screen
// back.
TEST(ShowTest, XtermDrawsTheSixelsOfThePng) {
  for (const char* tool : {"Xvfb", "xterm", "sixel2png", "script"}) {
    if (!Found(tool)) GTEST_SKIP() << tool << " (xvfb, xterm, libsixel-bin, util-linux) is missing";
  }
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  for (const std::string grid : {"", " --grid"}) {
    SCOPED_TRACE("options:" + grid);
    ScopedTempDir dir;
    const std::string path = dir.path().string();
    dir.WriteFile("page.prn", fixtures::MirelaStream("12", ""));
    // script passes the terminal on and keeps a copy of everything the program writes to it.
    dir.WriteFile("run.sh", "cd '" + path + "'\nexec script -q -f -c \"sh -c 'echo \\$\\$ > pid; " +
                                "exec env LANG=C.UTF-8 " + kPreview + " page.prn --show" + grid +
                                " 2>err.txt'; echo \\$? > status\" received\n");
    Child xterm({"env", "DISPLAY=" + display.name(), "xterm", "-ti", "vt340", "-geometry", "100x40",
                 "-e", "sh", path + "/run.sh"});
    ASSERT_TRUE(WaitUntil([&] {
      return dir.ReadFile("received").find("any key to end") != std::string::npos;
    })) << dir.ReadFile("received");
    const std::string received = dir.ReadFile("received");
    kill(std::atoi(dir.ReadFile("pid").c_str()), SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return dir.ReadFile("status") != "<missing>"; }));
    EXPECT_EQ(dir.ReadFile("status"), "143\n");  // ended by the signal
    // The screen was given back: the cursor shown again, the alternate screen left.
    EXPECT_NE(dir.ReadFile("received").find("\x1b[?25h\x1b[?1049l", received.size() - 1),
              std::string::npos);

    const size_t start = received.find("\x1bP");
    const size_t end = received.find("\x1b\\", start);
    ASSERT_NE(start, std::string::npos) << "no sixels: " << received.substr(0, 300);
    ASSERT_NE(end, std::string::npos);
    dir.WriteFile("shown.six", received.substr(start, end + 2 - start));
    const int dpi = ShownDpi(received);
    ASSERT_GE(dpi, 25) << received.substr(end);
    ASSERT_EQ(std::system(("cd '" + path + "' && sixel2png -i shown.six -o shown.png && '" +
                           kPreview + "' page.prn -o page.png --dpi " + std::to_string(dpi) + grid +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    const auto shown = ReadPng(path + "/shown.png");
    const auto page = ReadPng(path + "/page.png");
    ASSERT_TRUE(shown && page);
    // Pixel for pixel, on white up to whole cells and bands of six rows.
    EXPECT_GE(shown->width, page->width);
    EXPECT_GE(shown->height, page->height);
    EXPECT_LT(shown->width, page->width + 40);
    EXPECT_LT(shown->height, page->height + 6);
    EXPECT_GE(InkFoundWithin(*page, *shown, 2), 0.95);
    EXPECT_GE(InkFoundWithin(*shown, *page, 2), 0.95);
  }
}

// The lines of `text`.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The characters of a UTF-8 line.
std::vector<std::string> Characters(const std::string& line) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < line.size();) {
    size_t length = 1;
    const auto lead = static_cast<unsigned char>(line[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    characters.push_back(line.substr(i, length));
    i += length;
  }
  return characters;
}

// tmux has no pictures: the page is drawn in symbols, ink where the page has ink, no line wider
// than the window; a key shows the next page, q ends, and the shell's screen is back as it was.
TEST(ShowTest, TmuxShowsSymbolsPageByPage) {
  if (!HaveTmuxAndBash()) GTEST_SKIP() << "tmux or bash is not installed";
  ScopedTempDir dir;
  const std::string page = fixtures::MirelaStream("12", "");
  dir.WriteFile("pages.prn", page + page);
  TmuxSession tmux(dir);
  dir.WriteFile("show.sh", kPreview + " pages.prn --show 2>err.txt\necho status=$?\n");
  tmux.Type("sh show.sh");
  const std::string before = tmux.WaitFor("$ sh show.sh");
  tmux.Keys("Enter");
  const std::string first = tmux.WaitFor("page 1 of 2: any key for the next, q to end");
  for (const std::string& line : Lines(first)) EXPECT_LE(Characters(line).size(), 80u) << line;

  // The rows above the page's line are the picture, the page fitted to them.
  const std::vector<std::string> rows = Lines(first);
  size_t picture_rows = 0;
  while (picture_rows < rows.size() && rows[picture_rows].rfind("page 1: ", 0) != 0) {
    ++picture_rows;
  }
  ASSERT_LT(picture_rows, rows.size()) << first;
  const int dpi = ShownDpi(first);
  ASSERT_GT(dpi, 0) << first;
  ASSERT_EQ(
      std::system(("cd '" + dir.path().string() + "' && '" + kPreview +
                   "' pages.prn -o page.png --dpi " + std::to_string(dpi) + " >/dev/null 2>&1")
                      .c_str()),
      0);
  const auto png = ReadPng((dir.path() / "page-1.png").string());
  ASSERT_TRUE(png);
  // tmux's cells are twice as high as wide.
  const int columns =
      static_cast<int>(png->width * 2.0 * static_cast<double>(picture_rows) / png->height + 0.5);
  const auto page_inked = [&](int column, int row) {
    if (column < 0 || row < 0 || column >= columns) return false;
    for (int y = row * png->height / static_cast<int>(picture_rows);
         y < (row + 1) * png->height / static_cast<int>(picture_rows); ++y) {
      for (int x = column * png->width / columns; x < (column + 1) * png->width / columns; ++x) {
        if (png->Inked(x, y)) return true;
      }
    }
    return false;
  };
  // Symbols stand for the ink of their cell only roughly: ink within a cell of it counts.
  const auto shown_inked = [&](int column, int row) {
    if (row < 0 || static_cast<size_t>(row) >= picture_rows) return false;
    const std::vector<std::string> cells = Characters(rows[static_cast<size_t>(row)]);
    return column >= 0 && static_cast<size_t>(column) < cells.size() && cells[column] != " ";
  };
  const auto near = [](auto inked, int column, int row) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (inked(column + dx, row + dy)) return true;
      }
    }
    return false;
  };
  int inked_cells = 0;
  int shown_cells = 0;
  int found = 0;
  int placed = 0;
  for (int row = 0; row < static_cast<int>(picture_rows); ++row) {
    for (int column = 0; column < 80; ++column) {
      if (column < columns && page_inked(column, row)) {
        ++inked_cells;
        if (near(shown_inked, column, row)) ++found;
      }
      if (shown_inked(column, row)) {
        ++shown_cells;
        if (near(page_inked, column, row)) ++placed;
      }
    }
  }
  EXPECT_GE(found, inked_cells * 95 / 100) << first;
  EXPECT_GE(placed, shown_cells * 95 / 100) << first;
  ASSERT_GT(inked_cells, 50);

  tmux.Keys("Space");
  tmux.WaitFor("page 2 of 2: any key to end");
  tmux.Keys("q");
  // The shell's prompt follows the status line: wait for both, so that the screen compared is
  // the finished one.
  const std::string after = tmux.WaitFor("status=0\n$");
  // The shell's screen is back as it was, the status under it; the summary went to standard
  // error.
  const std::string typed = before.substr(0, before.find_last_not_of('\n') + 1);
  EXPECT_EQ(after.substr(0, typed.size() + 11), typed + "\nstatus=0\n$") << after;
  const std::string summary = dir.ReadFile("err.txt");
  EXPECT_EQ(summary.rfind("page 1: ", 0), 0u) << summary;
  EXPECT_NE(summary.find("\npage 2: "), std::string::npos) << summary;
}

}  // namespace
}  // namespace talven::preview
