#include "kuv_kotlin_codegen/writer.hpp"

#include "kuv_common/utf8.hpp"

namespace kuv_kotlin_codegen {

std::string_view kotlin_operator(std::string_view op) {
  if (op == "<<") return "shl";
  if (op == ">>") return "shr";
  if (op == ">>>") return "ushr";
  if (op == "&") return "and";
  if (op == "|") return "or";
  if (op == "^") return "xor";
  return op;
}

std::pair<size_t, size_t> compute_line_starts(std::string_view text) {
  size_t count = 0;
  size_t last = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++count;
      last = i + 1;
    } else if (text[i] == '\r') {
      ++count;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      last = i + 1;
    }
  }
  return {count, last};
}

namespace {

// UTF-16 code units of UTF-8 text: one per character, two above U+FFFF.
// Counted from the lead bytes, so malformed input never reads past the end.
size_t utf16_length(std::string_view text) {
  size_t n = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

}  // namespace

Res KotlinWriter::increase_indent() {
  ++indent_level_;
  return {};
}

Res KotlinWriter::decrease_indent() {
  // Never below zero, whatever an unbalanced caller does.
  if (indent_level_ > 0) --indent_level_;
  return {};
}

void KotlinWriter::record(BytePosition pos) {
  if (pos.value == 0 || positions_ == nullptr) return;
  const PositionEntry entry{.pos = pos.value,
                            .line = static_cast<uint32_t>(line_),
                            .column = static_cast<uint32_t>(column_)};
  // The output only grows, so entries are recorded in the order of their
  // output location: a duplicate can only stand among the entries recorded at
  // this same line and column, the end of the list.
  for (size_t i = positions_->size(); i > first_own_entry_; --i) {
    const PositionEntry& prev = (*positions_)[i - 1];
    if (prev.line != entry.line || prev.column != entry.column) break;
    if (prev.pos == entry.pos) return;
  }
  positions_->push_back(entry);
}

Res KotlinWriter::write(OptSpan span, std::string_view text) {
  if (text.empty()) return {};
  if (at_line_start_) {
    for (size_t i = 0; i < indent_level_; ++i) out_.append("    ");
    if (positions_ != nullptr) column_ += 4 * indent_level_;
    at_line_start_ = false;
    if (pending_position_) record(*std::exchange(pending_position_, std::nullopt));
  }
  if (span) record(span->lo);
  out_.append(text);
  if (positions_ != nullptr) {
    const auto [lines, last] = compute_line_starts(text);
    line_ += lines;
    column_ = (lines > 0 ? 0 : column_) + utf16_length(text.substr(last));
  }
  if (span) record(span->hi);
  return {};
}

Res KotlinWriter::write_lit(SourceSpan span, std::string_view text) {
  if (text.empty()) return {};
  record(span.lo);
  KUV_KT_TRY(write(std::nullopt, text));
  record(span.hi);
  return {};
}

Res KotlinWriter::write_line() {
  const auto pending = std::exchange(pending_position_, std::nullopt);
  if (at_line_start_) return {};
  out_.append(line_terminator_);
  if (positions_ != nullptr) {
    ++line_;
    column_ = 0;
  }
  at_line_start_ = true;
  if (pending) record(*pending);
  return {};
}

Res KotlinWriter::add_srcmap(BytePosition pos) {
  if (positions_ == nullptr) return {};
  if (at_line_start_) {
    pending_position_ = pos;
  } else {
    record(pos);
  }
  return {};
}

}  // namespace kuv_kotlin_codegen
