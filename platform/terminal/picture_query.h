#pragma once

#include <string>

namespace talven::terminal {

/// What a terminal says it can draw, from its answers to kAskPictureSupport.
struct PictureSupport {
  bool answered = false;  ///< the device attributes came back (the last answer)
  bool sixel = false;     ///< attribute 4 in the device attributes
  bool kitty = false;     ///< the kitty graphics query was answered with OK
  int cell_width = 0;     ///< pixels of one character cell; 0 when not told
  int cell_height = 0;
};

/// The questions, in this order: the kitty graphics query (a terminal without the protocol
/// ignores it), the cell size in pixels (CSI 16 t) and the primary device attributes (CSI c),
/// which every terminal answers, and last, so that its answer ends the wait.
inline constexpr const char* kAskPictureSupport =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[c";

/// Takes the answers to kAskPictureSupport out of `bytes` into `support`; keys typed around them
/// stay. True once the device attributes have come, after which no answer is to be expected.
bool TakePictureReplies(std::string& bytes, PictureSupport& support);

/// Asks the terminal on `out_fd` (in raw mode) and reads the answers from `in_fd`, waiting at most
/// `wait_ms` for the last. What else was read (keys typed ahead) goes to `typed_ahead`.
PictureSupport AskPictureSupport(int in_fd, int out_fd, int wait_ms, std::string* typed_ahead);

}  // namespace talven::terminal
