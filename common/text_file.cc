#include "common/text_file.h"

#include <utility>

namespace talven {
namespace {

constexpr int kEndOfData = 26;

}  // namespace

bool FitsQuotedRecord(std::string_view text) {
  return text.size() < TextFile::kItemLimit && text.find('"') == std::string_view::npos;
}

std::string PrepareFileName(std::string_view name) {
  std::string prepared(name.substr(0, 255));
  for (char& c : prepared) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return prepared;
}

void TextFile::Open(std::string_view name, Mode mode, Where where) {
  std::string prepared = PrepareFileName(name);
  if (prepared.empty()) RaiseError(err::kBadFileName, where);
  if (is_open()) RaiseError(err::kFileAlreadyOpen, where);
  int error = mode == Mode::kInput ? disk_.OpenForReading(prepared, &reader_)
                                   : disk_.OpenForWriting(prepared, &writer_);
  if (error != 0) {
    reader_.reset();
    writer_.reset();
    RaiseError(error, where);
  }
  block_size_ = block_pos_ = 0;
  at_data_end_ = false;
  last_item_end_ = ItemEnd::kLine;
  if (reader_) Peek(where);  // the first block is read at once
}

void TextFile::RequireInput(Where where) {
  if (!reader_) RaiseError(err::kBadFileMode, where);
}

int TextFile::Peek(Where where) {
  if (at_data_end_) return -1;
  if (block_pos_ == block_size_) {
    long got = reader_->Read(block_, kBlockSize);
    if (got < 0) RaiseError(static_cast<int>(-got), where);
    block_size_ = static_cast<size_t>(got);
    block_pos_ = 0;
    if (got == 0) {
      at_data_end_ = true;
      return -1;
    }
  }
  int byte = static_cast<unsigned char>(block_[block_pos_]);
  if (byte == kEndOfData) {
    at_data_end_ = true;
    return -1;
  }
  return byte;
}

int TextFile::Get(Where where) {
  int byte = Peek(where);
  if (byte >= 0) ++block_pos_;
  return byte;
}

std::string TextFile::ReadItem(Where where) {
  RequireInput(where);
  while (Peek(where) == ' ') Get(where);
  if (Peek(where) < 0) RaiseError(err::kInputPastEnd, where);

  std::string item;
  if (Peek(where) == '"') {
    Get(where);
    for (;;) {
      if (item.size() == kItemLimit) return EndItem(ItemEnd::kNone, item);
      int byte = Get(where);
      if (byte < 0) RaiseError(err::kInputPastEnd, where);
      if (byte == '"') break;
      item.push_back(static_cast<char>(byte));
    }
    while (Peek(where) == ' ' || Peek(where) == '\t') Get(where);
  } else {
    for (;;) {
      if (item.size() == kItemLimit) return EndItem(ItemEnd::kNone, item);
      int byte = Peek(where);
      if (byte < 0) RaiseError(err::kInputPastEnd, where);
      if (byte == ',' || byte == '\r' || byte == '\n') break;
      item.push_back(static_cast<char>(Get(where)));
    }
  }

  int separator = Peek(where);
  if (separator == ',') {
    Get(where);
    return EndItem(ItemEnd::kComma, item);
  }
  if (separator == '\r') {
    Get(where);
    while (Peek(where) == '\n') Get(where);
  } else if (separator == '\n') {
    Get(where);
    if (Peek(where) == '\r' || Peek(where) == '\n') Get(where);
    while (Peek(where) == '\n') Get(where);
  } else if (separator >= 0) {
    return EndItem(ItemEnd::kNone, item);
  }
  return EndItem(ItemEnd::kLine, item);
}

std::string TextFile::EndItem(ItemEnd end, std::string& item) {
  last_item_end_ = end;
  return std::move(item);
}

std::string TextFile::ReadLine(Where where) {
  RequireInput(where);
  if (Peek(where) < 0) RaiseError(err::kInputPastEnd, where);
  std::string line;
  bool after_lone_lf = false;
  for (;;) {
    int byte = Peek(where);
    if (byte < 0) return line;
    if (byte == '\r' && !after_lone_lf) {
      Get(where);
      while (Peek(where) == '\n') Get(where);
      return line;
    }
    // A line of exactly 255 characters still consumes its line end; a longer one comes in pieces.
    if (line.size() == kItemLimit) return line;
    after_lone_lf = byte == '\n';
    line.push_back(static_cast<char>(Get(where)));
  }
}

void TextFile::WriteQuoted(std::string_view text, Where where) {
  if (!writer_) RaiseError(err::kBadFileMode, where);
  std::string record = "\"";
  record.append(text);
  record.append("\"\r\n");
  if (int error = writer_->Write(record)) RaiseError(error, where);
}

bool TextFile::AtEnd(Where where) {
  RequireInput(where);
  return Peek(where) < 0;
}

void TextFile::Close(Where where) {
  reader_.reset();
  if (writer_) {
    std::unique_ptr<DiskWriter> writer = std::move(writer_);
    if (int error = writer->Commit()) RaiseError(error, where);
  }
}

void TextFile::Abandon() {
  reader_.reset();
  writer_.reset();
}

}  // namespace talven
