#pragma once

#include <cstdint>

namespace talven {

/// One key press as the line editor sees it.
struct Key {
  enum class Kind {
    kChar,  ///< a character; `code` holds its byte
    kEnter,
    kBackspace,
    kLeft,  ///< the Left arrow key
    kEsc,
    kOther,      ///< any key the line editor ignores
    kEndOfInput  ///< no more keys will come
  };
  Kind kind;
  uint8_t code = 0;
  /// For kOther: a printable character all the same (beyond ASCII), which the front end may
  /// answer with a beep.
  bool printable = false;
};

/// Where keys come from: the terminal, standard input, or a test script.
class KeySource {
 public:
  virtual ~KeySource() = default;
  /// Waits for the next key; kEndOfInput once input has ended.
  virtual Key Next() = 0;
  /// Drops every key typed so far but not yet read.
  virtual void DiscardPending() {}
};

/// The pause between two steps of a dialogue; tests replace it.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void SleepMs(int milliseconds) = 0;
};

}  // namespace talven
