#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/cursor_report.h"

namespace talven::terminal {
namespace {

// Keys written as text: a character as itself, Enter "\r", Backspace "\b", Left "<", Esc "~",
// an ignored key "?", an ignored character beyond ASCII "*".
std::string Describe(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& key : keys) {
    switch (key.kind) {
      case Key::Kind::kChar:
        out += static_cast<char>(key.code);
        break;
      case Key::Kind::kEnter:
        out += "\r";
        break;
      case Key::Kind::kBackspace:
        out += "\b";
        break;
      case Key::Kind::kLeft:
        out += "<";
        break;
      case Key::Kind::kEsc:
        out += "~";
        break;
      case Key::Kind::kOther:
        out += key.printable ? "*" : "?";
        break;
      case Key::Kind::kEndOfInput:
        out += "$";
        break;
    }
  }
  return out;
}

// Feeds every read in turn; "|" in a case stands for the Esc wait running out between reads.
std::string Decode(const std::vector<std::string>& reads) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (const std::string& read : reads) {
    if (read == "|") {
      decoder.Timeout(keys);
    } else {
      decoder.Feed(read, keys);
    }
  }
  return Describe(keys);
}

TEST(KeyDecoder, EveryKeyFormAsOneReadAndSplitIntoSingleBytes) {
  struct Case {
    std::string bytes;
    std::string keys;       // from one read
    std::string byte_keys;  // from one read per byte, where that differs
  };
  const Case cases[] = {
      {"aZ 9~", "aZ 9~", ""},
      {"A\x08"
       "B\x7f",
       "A\bB\b", ""},
      {"x\r", "x\r", ""},
      {"x\n", "x\r", ""},
      {"x\r\n", "x\r", ""},  // CR LF is one Enter
      {"\r\r", "\r\r", ""},
      {"\n\n", "\r\r", ""},
      {"ab\x1b[D", "ab<", ""},                         // Left, CSI form
      {"ab\x1bOD", "ab<", ""},                         // Left, SS3 form
      {"\x1b[A\x1b[B\x1b[C", "", ""},                  // other arrows are swallowed
      {"\x1b[1;5D\x1b[2~\x1b[15~\x1b[11;2~", "", ""},  // with parameters, function keys
      {"\x1bOP\x1bOA\x1bO2P", "", ""},                 // SS3 keys, a modified one too
      {"A\x1b[[A\x1b[[EB", "AB", ""},                  // F1 and F5 of the Linux console
      {"\x1b[D1", "<1", ""},
      // Alt with a key in one read is a meta key, ignored; a lone ESC then a key is Esc.
      {"AB\x1bxC", "AB?C", "AB~xC"},
      {"\x1b\x7f", "?", "~\b"},
      {"\x1b\x1b[D", "~<", ""},
      {"\x1b[\x01"
       "b",
       "?b", ""},                 // a control byte breaks off a sequence
      {"\t\x01\x1c", "???", ""},  // other control bytes are keys the editor ignores
      {"\x80\xff", "??", ""},
      // Characters beyond ASCII in UTF-8: one ignored key each, marked as a character.
      {"CAF\xc3\x89!", "CAF*!", ""},
      {"\xe2\x82\xac\xf0\x9f\x98\x80", "**", ""},
      {"\xc3x", "x", ""},  // a broken character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode({c.bytes}), c.keys) << "one read: " << c.bytes;
    std::vector<std::string> bytes;
    for (char b : c.bytes) bytes.push_back(std::string(1, b));
    EXPECT_EQ(Decode(bytes), c.byte_keys.empty() ? c.keys : c.byte_keys)
        << "byte by byte: " << c.bytes;
  }
}

TEST(KeyDecoder, CharactersOfAnEightBitTerminal) {
  KeyDecoder decoder(false);
  std::vector<Key> keys;
  decoder.Feed("CAF\xc9\x85", keys);  // E with acute accent in Latin-1, then a C1 control
  EXPECT_EQ(Describe(keys), "CAF*?");
}

TEST(KeyDecoder, LoneEscAfterTheWaitAndTailsThatComeLate) {
  EXPECT_EQ(Decode({"AB", "\x1b", "|", "C"}), "AB~C");
  EXPECT_EQ(Decode({"\x1b", "|", "\x1b", "|"}), "~~");
  // After the wait the bytes are keys of their own: Esc, then what was typed.
  EXPECT_EQ(Decode({"AB", "\x1b", "|", "[D", "C"}), "AB~[DC");
  EXPECT_EQ(Decode({"\x1b", "|", "[HELLO]"}), "~[HELLO]");
  EXPECT_EQ(Decode({"\x1b", "|", "OD", "x"}), "~ODx");
  EXPECT_EQ(Decode({"\x1b[", "|", "15~", "x"}), "15~x");
  EXPECT_EQ(Decode({"\x1b[[", "|", "A", "x"}), "Ax");
  // Within the wait the tail joins the sequence, over any number of reads.
  EXPECT_EQ(Decode({"\x1b", "[", "D", "x"}), "<x");
  EXPECT_EQ(Decode({"\x1b[1;", "5", "D", "x"}), "x");
  EXPECT_EQ(Decode({"|", "a", "|"}), "a");  // a wait with nothing pending does nothing
}

TEST(KeyDecoder, StateAndInterrupt) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.Feed("\x1b", keys);
  EXPECT_TRUE(decoder.waiting());
  decoder.Reset();
  EXPECT_FALSE(decoder.waiting());
  decoder.Feed(
      "ab\x03"
      "c",
      keys);
  EXPECT_TRUE(decoder.interrupted());
  EXPECT_EQ(Describe(keys), "abc");
}

TEST(KeyDecoder, TheEscWait) {
  EXPECT_EQ(ChooseEscWaitMs(nullptr, false), 100);
  EXPECT_EQ(ChooseEscWaitMs(nullptr, true), 500);
  EXPECT_EQ(ChooseEscWaitMs("250", true), 250);
  EXPECT_EQ(ChooseEscWaitMs("0", false), 10);
  EXPECT_EQ(ChooseEscWaitMs("x", false), 100);
}

TEST(CursorReport, FoundAmongTypedKeys) {
  struct Case {
    std::string bytes;
    bool found;
    int row;
    int column;
    std::string left;
  };
  const Case cases[] = {
      {"\x1b[5;1R", true, 4, 0, ""},
      {"ab\x1b[24;80Rc", true, 23, 79, "abc"},
      {"\x1b[D\x1b[12;3R", true, 11, 2, "\x1b[D"},
      {"\x1b[12;3", false, 0, 0, "\x1b[12;3"},
      {"\x1b[;3R", false, 0, 0, "\x1b[;3R"},
  };
  for (const Case& c : cases) {
    std::string bytes = c.bytes;
    int row = 0;
    int column = 0;
    EXPECT_EQ(TakeCursorReport(bytes, &row, &column), c.found) << c.bytes;
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(bytes, c.left);
  }
}

}  // namespace
}  // namespace talven::terminal
