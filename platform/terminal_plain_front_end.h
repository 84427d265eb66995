#pragma once

#include <memory>
#include <vector>

#include "platform/front_end.h"
#include "platform/key_decoder.h"
#include "platform/stream_front_end.h"
#include "platform/terminal_guard.h"

namespace talven {

/// A terminal that knows no escape codes (TERM=dumb or no TERM): the plain transcript of the
/// stream front end as output, but the keys still raw through the key decoder, so that the
/// terminal echoes nothing itself and the program's echo is the only one.
class PlainTerminalFrontEnd : public FrontEnd, private KeySource {
 public:
  /// `utf8`: the terminal sends characters beyond ASCII as UTF-8.
  PlainTerminalFrontEnd(int in_fd, int out_fd, bool utf8, int esc_wait_ms);
  ~PlainTerminalFrontEnd() override { Finish(); }

  /// False when `in_fd` could not be put into raw mode.
  bool ok() const { return guard_.ok(); }

  KeySource& keys() override { return *this; }
  Display& display() override { return display_; }
  int start_row() override { return 0; }
  void Show() override { display_.Flush(); }
  void Finish() override;

 private:
  Key Next() override;
  void DiscardPending() override;

  int in_fd_;
  int esc_wait_ms_;
  TerminalGuard guard_;
  TranscriptDisplay display_;
  KeyDecoder decoder_;
  std::vector<Key> keys_;
  size_t next_key_ = 0;
  bool input_ended_ = false;
  bool finished_ = false;
};

}  // namespace talven
