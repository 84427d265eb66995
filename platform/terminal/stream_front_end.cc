/*
 * Serves a program whose input or output is a plain stream: bytes become keys, and glyphs become a
 * transcript. Next() draws on NextByte(), which refills a buffer and makes the end of input final.
 * On the output side glyphs collect in pending_, and Flush() writes them and moves them to
 * written_; the two together are the current line, which Rewrite() and Erase() rely on.
 */
#include "platform/terminal/stream_front_end.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "common/cp437.h"
#include "platform/signals/stop_request.h"

namespace talven::terminal {

int StreamKeySource::NextByte() {
  if (pos_ == size_) {
    if (ended_) return -1;
    ssize_t got;
    for (;;) {
      // A stop signal ends the wait for input at once, as on a terminal.
      pollfd fds[2] = {{fd_, POLLIN, 0}, {signals::StopWakeFd(), POLLIN, 0}};
      // A negative descriptor is ignored by poll(), so the stop entry does no harm when there is
      // none. The stop check stands before read(), so a requested stop takes no more input.
      poll(fds, 2, -1);
      signals::ThrowIfStopRequested();
      got = read(fd_, buffer_, sizeof buffer_);
      if (got >= 0 || (errno != EINTR && errno != EAGAIN)) break;
    }
    if (got <= 0) {
      ended_ = true;
      return -1;
    }
    size_ = static_cast<size_t>(got);
    pos_ = 0;
  }
  // Through unsigned char, byte 0xFF becomes 255 and cannot be mistaken for the -1 of the end.
  int byte = static_cast<unsigned char>(buffer_[pos_++]);
  if (byte == '\r' || byte == '\n') {
    // The count runs across buffers, and 1048576 bytes in a row still pass; the next one ends the
    // input. Emptying the buffer below makes later calls reach the ended_ test instead of the
    // leftover bytes.
    since_line_end_ = 0;
  } else if (++since_line_end_ > kLineEndBound) {
    static constexpr char kMessage[] =
        "1 MiB of input without a line end: no answer is that long\n";
    [[maybe_unused]] ssize_t put = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    ended_ = true;
    pos_ = size_;
    return -1;
  }
  return byte;
}

Key StreamKeySource::Next() {
  signals::ThrowIfStopRequested();
  for (;;) {
    int byte = NextByte();
    // CR gives Enter at once, without waiting to see whether an LF follows. The flag lasts across
    // calls, so that LF is skipped later: CR LF gives one Enter, LF LF gives two.
    bool after_cr = after_cr_;
    after_cr_ = byte == '\r';
    switch (byte) {
      case -1:
        return {Key::Kind::kEndOfInput};
      case '\n':
        if (after_cr) continue;  // the LF of a CR LF
        return {Key::Kind::kEnter};
      case '\r':
        return {Key::Kind::kEnter};
      case 8:
      case 127:
        return {Key::Kind::kBackspace};
      case 27:
        return {Key::Kind::kEsc};
      default:
        if (byte >= 32 && byte <= 126) return {Key::Kind::kChar, static_cast<uint8_t>(byte)};
        return {Key::Kind::kOther, static_cast<uint8_t>(byte)};
    }
  }
}

void TranscriptDisplay::Emit(std::string_view text) {
  while (!text.empty()) {
    ssize_t put = write(fd_, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // a closed transcript must not stop the program
    text.remove_prefix(static_cast<size_t>(put));
  }
}

std::string TranscriptDisplay::Forms(std::string_view bytes) const {
  if (!forms_) return GlyphsToUtf8(bytes);
  std::string out;
  // The cast keeps bytes from 128 up from becoming negative indexes where char is signed.
  for (char byte : bytes) out += (*forms_)[static_cast<unsigned char>(byte)];
  return out;
}

void TranscriptDisplay::Flush() {
  if (pending_.empty()) return;
  Emit(Forms(pending_));
  written_ += pending_;
  pending_.clear();
}

void TranscriptDisplay::Rewrite() {
  // Flushing first puts the whole line in written_, so held glyphs are repeated too.
  Flush();
  Emit("\n" + Forms(written_));
}

void TranscriptDisplay::EndLine() {
  if (!pending_.empty() || !written_.empty()) LineEnd(false);
}

void TranscriptDisplay::LineEnd(bool) {
  Flush();
  written_.clear();
  Emit("\n");
}

void TranscriptDisplay::Clear() {
  // Held glyphs belong before the form feed, and the new screen starts with an empty line.
  Flush();
  written_.clear();
  Emit("\f");
}

void TranscriptDisplay::Erase() {
  // A glyph still held is dropped without a trace in the output.
  if (!pending_.empty()) {
    pending_.pop_back();
  } else {
    if (!written_.empty()) written_.pop_back();
    Emit("\b \b");  // the character has been written already: rub it out as a teletype does
  }
}

}  // namespace talven::terminal
