/*
 * Looks ahead by whole characters and turns source positions into byte offsets within this text.
 * Peeking leaves off_ where it is, while reset_to moves it. Positions outside the text are clamped
 * to its ends.
 */
#include "kuv_parser/lexer/input.hpp"

#include <algorithm>

#include "kuv_common/source_registry.hpp"

namespace kuv_parser {

SourceInput::SourceInput(const kuv_common::SourceFileEntry& file)
    : SourceInput(file.text(), file.start_pos()) {}

std::optional<char32_t> SourceInput::peek() const {
  if (off_ >= size_) return std::nullopt;
  uint32_t next = off_ + char_at(off_).len;
  if (next >= size_) return std::nullopt;
  return char_at(next).c;
}

std::optional<char32_t> SourceInput::peek_ahead() const {
  if (off_ >= size_) return std::nullopt;
  uint32_t next = off_ + char_at(off_).len;
  if (next >= size_) return std::nullopt;
  next += char_at(next).len;
  if (next >= size_) return std::nullopt;
  return char_at(next).c;
}

std::string_view SourceInput::slice(BytePosition a, BytePosition b) const {
  auto clamp = [&](BytePosition p) -> uint32_t {
    // With start 10 and size 5, position 7 gives 0, 12 gives 2 and 99 gives 5.
    if (p.value <= start_.value) return 0;
    return std::min(p.value - start_.value, size_);
  };
  uint32_t x = clamp(a), y = clamp(b);
  // Swapping reversed ends keeps the unsigned y - x from wrapping.
  if (x > y) std::swap(x, y);
  return std::string_view(begin_ + x, y - x);
}

void SourceInput::reset_to(BytePosition pos) {
  if (pos.value <= start_.value) {
    off_ = 0;
  } else {
    off_ = std::min(pos.value - start_.value, size_);
  }
}

}  // namespace kuv_parser
