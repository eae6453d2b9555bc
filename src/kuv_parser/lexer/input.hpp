// The character cursor of the lexer over one file's text. Characters are
// decoded from UTF-8 on the fly; an ill-formed sequence decodes as U+FFFD and
// advances by one byte, so no input can make the cursor read past the end or
// stall. Copying a cursor is copying two words and an offset: the text itself
// is owned by the source file and only viewed here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kuv_common/span.hpp"
#include "kuv_common/utf8.hpp"

namespace kuv_common {
class SourceFileEntry;
}

namespace kuv_parser {

using kuv_common::BytePosition;

// A decoded character and its length in bytes.
struct DecodedChar {
  char32_t c;
  uint32_t len;
};

class SourceInput {
 public:
  SourceInput() = default;
  // `start` is the position of the first byte of `text`.
  SourceInput(std::string_view text, BytePosition start)
      : begin_(text.data()), size_(static_cast<uint32_t>(text.size())), start_(start) {}
  explicit SourceInput(const kuv_common::SourceFileEntry& file);

  // The current character, the one after it and the one after that; none at
  // the end of the input.
  std::optional<char32_t> cur() const {
    if (off_ >= size_) return std::nullopt;
    return char_at(off_).c;
  }
  std::optional<char32_t> peek() const;
  std::optional<char32_t> peek_ahead() const;
  // Advances by one character; nothing at the end of the input.
  void bump() {
    if (off_ < size_) off_ += char_at(off_).len;
  }
  // Advances by `n` bytes, which the caller knows to be whole characters.
  void bump_bytes(uint32_t n) { off_ = n > size_ - off_ ? size_ : off_ + n; }
  // `bump_bytes` for `n` bytes the caller has seen are there.
  void skip_known(uint32_t n) { off_ += n; }

  BytePosition cur_pos() const { return BytePosition(start_.value + off_); }
  BytePosition start_pos() const { return start_; }
  BytePosition end_pos() const { return BytePosition(start_.value + size_); }
  bool at_end() const { return off_ >= size_; }

  // The text between two positions of this input (clamped to it, ends put in
  // order).
  std::string_view slice(BytePosition a, BytePosition b) const;
  // Moves the cursor to a position of this input (clamped to it).
  void reset_to(BytePosition pos);
  // Whether the input at the cursor begins with all of `text`.
  bool is_str(std::string_view text) const { return rest().starts_with(text); }
  // The bytes from the cursor to the end.
  std::string_view rest() const { return std::string_view(begin_ + off_, size_ - off_); }
  // The byte at the cursor plus `k`, or -1 past the end. ASCII fast paths
  // use it; a byte >= 0x80 only tells that a multi-byte character is there.
  int byte_at(uint32_t k) const {
    return k < size_ - off_ ? static_cast<unsigned char>(begin_[off_ + k]) : -1;
  }

  // The whole text and the cursor's byte offset into it.
  std::string_view text() const { return std::string_view(begin_, size_); }
  uint32_t offset() const { return off_; }

 private:
  DecodedChar char_at(uint32_t off) const {
    unsigned char b = static_cast<unsigned char>(begin_[off]);
    if (b < 0x80) return {b, 1};
    const kuv_common::Utf8Char d = kuv_common::decode_utf8(text(), off);
    return {d.c, d.ok ? d.len : 1};
  }

  const char* begin_ = nullptr;
  uint32_t size_ = 0;
  uint32_t off_ = 0;
  BytePosition start_;
};

}  // namespace kuv_parser
