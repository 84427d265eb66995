/*
 * Shows pages of pictures one at a time on the alternate screen and turns key presses, resizes and
 * stop signals into the next step. The constructor takes the terminal through guard_, settles
 * form_ from the terminal's answers and switches the screen. Show() then loops: it measures the
 * window, has the page drawn to fit, sends picture, lines and prompt in one Emit(), and acts on
 * the letter WaitKey() returns. Nothing carries over between rounds but the page index and the
 * number of lines to keep room for, so a resize simply runs the round again.
 */
#include "platform/terminal/picture_viewer.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/signals/stop_request.h"

namespace talven::terminal {
namespace {

constexpr char kKittyDeleteAll[] = "\x1b_Ga=d\x1b\\";
// The alternate screen, the cursor hidden.
constexpr char kStartCodes[] = "\x1b[?1049h\x1b[?25l";
constexpr char kEndCodes[] = "\x1b[?25h\x1b[?1049l";

// `line` as one line of at most `columns` cells: control bytes become blanks.
std::string Fitted(const std::string& line, int columns) {
  // Every byte outside printable ASCII becomes a blank, so the size in bytes is also the number of
  // cells: a two-byte UTF-8 letter shows as two blanks.
  std::string fitted;
  for (char c : line) {
    if (static_cast<int>(fitted.size()) >= columns) break;
    const auto byte = static_cast<unsigned char>(c);
    fitted += byte < 0x20 || byte >= 0x7F ? ' ' : c;
  }
  return fitted;
}

}  // namespace

PictureViewer::PictureViewer(int in_fd, int out_fd, bool utf8)
    : in_fd_(in_fd), out_fd_(out_fd), utf8_(utf8), guard_(in_fd, out_fd) {
  if (!guard_.ok()) {
    error_ = "the terminal's settings cannot be changed";
    return;
  }
  if (!CanDrawPictures(&error_)) return;
  // Asked only once guard_ holds the terminal, because the replies arrive on the same descriptor
  // as the keys.
  support_ = AskPictureSupport(in_fd, out_fd, kReplyWaitMs, nullptr);
  form_ = support_.kitty   ? PictureForm::kKitty
          : support_.sixel ? PictureForm::kSixel
                           : PictureForm::kSymbols;
  // The exit codes are registered before the start codes go out, so there is no moment when the
  // alternate screen is on and guard_ does not know how to leave it. Kitty pictures are deleted
  // first, while that screen is still showing.
  std::string end = form_ == PictureForm::kKitty ? kKittyDeleteAll : "";
  end += kEndCodes;
  guard_.SetExitCodes(end);
  Emit(kStartCodes);
}

CellArea PictureViewer::Window() const {
  CellArea area;
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    area.rows = size.ws_row;
    area.columns = size.ws_col;
    // Some terminals report 0 pixels. Requiring at least one pixel per cell keeps both quotients
    // at 1 or more: 800 pixels over 80 columns give 10. Otherwise the size from the terminal's
    // replies is used, or else the CellArea defaults stay.
    if (size.ws_xpixel >= size.ws_col && size.ws_ypixel >= size.ws_row) {
      area.cell_width = size.ws_xpixel / size.ws_col;
      area.cell_height = size.ws_ypixel / size.ws_row;
      return area;
    }
  }
  if (support_.cell_width > 0) {
    area.cell_width = support_.cell_width;
    area.cell_height = support_.cell_height;
  }
  return area;
}

void PictureViewer::Emit(const std::string& codes) const {
  std::string_view left = codes;
  while (!left.empty()) {
    const ssize_t put = write(out_fd_, left.data(), left.size());
    if (put < 0 && errno == EINTR) continue;
    // A non-blocking descriptor with no room: wait up to 100 ms for some, then try the same bytes
    // again.
    if (put < 0 && errno == EAGAIN) {
      pollfd fd{out_fd_, POLLOUT, 0};
      poll(&fd, 1, 100);
      continue;
    }
    if (put <= 0) return;  // a terminal that went away
    left.remove_prefix(static_cast<size_t>(put));
  }
}

char PictureViewer::WaitKey() {
  for (;;) {
    pollfd fds[3] = {
        {in_fd_, POLLIN, 0}, {guard_.wake_fd(), POLLIN, 0}, {signals::StopWakeFd(), POLLIN, 0}};
    const int ready = poll(fds, fds[2].fd < 0 ? 2 : 3, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return 'q';
    // Tested before resize and keys, so a stop signal wins when several arrive together.
    if (signals::PendingStopSignal() != 0) return 's';
    // A wake without a resize falls through to the key test. After 'r', a key that is also waiting
    // stays unread for the next call.
    if ((fds[1].revents & POLLIN) != 0) {
      guard_.DrainWake();
      if (guard_.TakeResize()) return 'r';
    }
    // Hang-up and error also lead to read(), whose failure or end of file then becomes 'q'.
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[256];
    const ssize_t got = read(in_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 'q';  // the terminal went away
    std::string bytes(buffer, static_cast<size_t>(got));
    // An answer that came after the wait for it is no key.
    PictureSupport late;
    TakePictureReplies(bytes, late);
    if (bytes.empty()) continue;
    // One read counts as one key press, however many bytes it brings: an arrow key's sequence is a
    // single 'n', and a q anywhere in the bytes quits.
    return bytes.find_first_of("qQ") != std::string::npos ? 'q' : 'n';
  }
}

ShowEnd PictureViewer::Show(ShownPages& pages) {
  ShowEnd end;
  size_t known_lines = 1;  // under the picture, before the prompt
  for (int index = 0;;) {
    const CellArea window = Window();
    CellArea area = window;
    const auto room = [&](size_t lines) {
      // One more row is kept for the prompt: 24 rows with 1 line leave 22 for the picture. The
      // floor of 1 keeps the height positive in a tiny window.
      area.rows = std::max(1, window.rows - static_cast<int>(lines) - 1);
      return pages.Draw(index, area.columns * area.cell_width, area.rows * area.cell_height);
    };
    Picture picture = room(known_lines);
    std::vector<std::string> lines = pages.Lines(index);
    // The lines are known only after a first drawing. If there are more than assumed, the page is
    // drawn again smaller: 3 lines in 24 rows leave 20. known_lines never shrinks, so later pages
    // with as many lines need one drawing.
    if (lines.size() > known_lines) {
      known_lines = lines.size();
      picture = room(known_lines);
    }
    const int count = pages.Count();
    if (count <= 0) return end;
    const DrawnPicture drawn = DrawPicture(picture, form_, area, utf8_);
    std::string codes = form_ == PictureForm::kKitty ? kKittyDeleteAll : "";
    codes += "\x1b[H\x1b[2J" + drawn.codes;
    // The lines and the prompt, as far as the window has room for them.
    int row = std::min(drawn.rows, window.rows - 1);
    // A picture of 20 rows in a window of 24 leaves 3 lines, on rows 21 to 23, and the prompt on
    // row 24. Lines beyond that are dropped, never the prompt.
    lines.resize(std::min(lines.size(), static_cast<size_t>(window.rows - row - 1)));
    lines.push_back("page " + std::to_string(index + 1) + " of " + std::to_string(count) +
                    (index + 1 < count ? ": any key for the next, q to end" : ": any key to end"));
    for (const std::string& line : lines) {
      codes += "\x1b[" + std::to_string(row + 1) + ";1H" + Fitted(line, window.columns);
      ++row;
    }
    Emit(codes);
    const char key = WaitKey();
    if (key == 's') {
      end.stop_signal = signals::PendingStopSignal();
      return end;
    }
    if (key == 'r') continue;
    if (key == 'q') {
      // On the last page q is like any other key, so quit stays false.
      end.quit = index + 1 < count;
      return end;
    }
    if (++index >= count) return end;
  }
}

}  // namespace talven::terminal
