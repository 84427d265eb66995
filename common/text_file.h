#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/disk.h"
#include "common/run_error.h"

namespace talven {

/// File number 1, the only file a program has open at a time: opening for reading ("I") or
/// writing ("O"), item and line reading, quoted-text write, the end-of-file test and closing.
class TextFile {
 public:
  enum class Mode { kInput, kOutput };
  /// What ended the last item read: a line end (or the end of the data), a comma, or nothing
  /// consumed (the item was cut at 255 characters, or other bytes follow its closing quote), so
  /// that the next item goes on in the same line.
  enum class ItemEnd { kLine, kComma, kNone };
  static constexpr size_t kItemLimit = 255;
  static constexpr size_t kBlockSize = 128;

  explicit TextFile(Disk& disk) : disk_(disk) {}

  /// Opens file 1. The name is cut to 255 characters and upper-cased; an empty name is error 64,
  /// an open file 1 error 55.
  void Open(std::string_view name, Mode mode, Where where = Where::current());
  /// One text item: quoted, or up to a comma or line end; error 62 past the end of the data.
  std::string ReadItem(Where where = Where::current());
  /// One line of at most 255 characters, up to CR (LF bytes after it consumed); error 62 when no
  /// byte is left.
  std::string ReadLine(Where where = Where::current());
  /// Writes a quote, the text, a quote and CR LF.
  void WriteQuoted(std::string_view text, Where where = Where::current());
  /// True when no byte of data is left (the end of the file, or a byte 26).
  bool AtEnd(Where where = Where::current());
  /// Closes file 1; a file written is put in place of the old one only now. Closing a file that
  /// is not open does nothing.
  void Close(Where where = Where::current());
  /// Drops file 1 without putting a half-written file in place (the program stopped on an error).
  void Abandon();

  bool is_open() const { return reader_ || writer_; }
  /// How the last item read ended; kLine before the first one.
  ItemEnd last_item_end() const { return last_item_end_; }

 private:
  int Peek(Where where);  // next byte, or -1 at the end of the data
  int Get(Where where);
  void RequireInput(Where where);
  std::string EndItem(ItemEnd end, std::string& item);  // notes how the item ended

  Disk& disk_;
  std::unique_ptr<DiskReader> reader_;
  std::unique_ptr<DiskWriter> writer_;
  char block_[kBlockSize];
  size_t block_size_ = 0;
  size_t block_pos_ = 0;
  bool at_data_end_ = false;
  ItemEnd last_item_end_ = ItemEnd::kLine;
};

/// True when a quoted record of `text` reads back as `text`: the record has no escape for a
/// double quote, and the item reading stops after `TextFile::kItemLimit` characters, leaving the
/// closing quote behind, so the longest text that reads back whole is one shorter.
bool FitsQuotedRecord(std::string_view text);

/// A file name as the programs use it: cut to 255 characters, letters a to z in capitals.
std::string PrepareFileName(std::string_view name);

}  // namespace talven
