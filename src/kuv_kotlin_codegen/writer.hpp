// The Kotlin text writer: everything the Kotlin emitter prints goes through
// the `WriteKotlin` interface, one call per keyword, operator, literal, line
// break or source position. `KotlinWriter` appends the text to a caller-owned
// buffer, writes four blanks per indentation level at each line start and,
// when a source map is wanted, counts lines and UTF-16 columns and records
// (source position, line, column) entries. The bundle linker hashes a module
// through its own implementation, so the operations, their order and their
// arguments form a fixed contract.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_common/error.hpp"
#include "kuv_common/span.hpp"

namespace kuv_kotlin_codegen {

using kuv_common::BytePosition;
using kuv_common::SourceSpan;
using OptSpan = std::optional<SourceSpan>;

// Success, or the error that stops printing and travels unchanged to the caller.
using Res = kuv::Result<void>;

// Returns from the enclosing function with the error of a failed step.
#define KUV_KT_TRY(...)                                              \
  do {                                                               \
    if (auto kuv_kt_res_ = (__VA_ARGS__); !kuv_kt_res_) [[unlikely]] \
      return std::unexpected(std::move(kuv_kt_res_).error());        \
  } while (0)

class WriteKotlin {
 public:
  virtual ~WriteKotlin() = default;

  virtual Res increase_indent() = 0;
  virtual Res decrease_indent() = 0;
  virtual Res write_semi(OptSpan span) = 0;
  virtual Res write_space() = 0;
  virtual Res write_keyword(OptSpan span, std::string_view text) = 0;
  // Bit operators are written as Kotlin's infix words (see `kotlin_operator`).
  virtual Res write_operator(OptSpan span, std::string_view text) = 0;
  virtual Res write_param(std::string_view text) = 0;
  virtual Res write_property(std::string_view text) = 0;
  virtual Res write_line() = 0;
  virtual Res write_lit(SourceSpan span, std::string_view text) = 0;
  virtual Res write_comment(std::string_view text) = 0;
  // String-literal text; also used for other literal and raw text.
  virtual Res write_str_lit(SourceSpan span, std::string_view text) = 0;
  virtual Res write_str(std::string_view text) = 0;
  virtual Res write_symbol(SourceSpan span, std::string_view text) = 0;
  virtual Res write_punct(OptSpan span, std::string_view text) = 0;
  // Whether source positions are being recorded.
  virtual bool care_about_srcmap() const = 0;
  virtual Res add_srcmap(BytePosition pos) = 0;
  // Flushes a deferred ";" (writers that defer none do nothing).
  virtual Res commit_pending_semi() = 0;
};

// The Kotlin text of an operator: the bit operators become "shl", "shr",
// "ushr", "and", "or", "xor"; every other text (compound assignments
// included) is returned unchanged.
std::string_view kotlin_operator(std::string_view op);

// One recorded source position: where the text of `pos` begins in the output.
struct PositionEntry {
  uint32_t pos = 0;
  uint32_t line = 0;    // 0-based
  uint32_t column = 0;  // 0-based, in UTF-16 code units

  bool operator==(const PositionEntry&) const = default;
};

// (number of line terminators in `text`, byte index just after the last
// one or 0). CR, LF and CR LF each count as one terminator.
std::pair<size_t, size_t> compute_line_starts(std::string_view text);

class KotlinWriter final : public WriteKotlin {
 public:
  // `positions` present exactly when a source map is wanted; both the buffer
  // and the list stay the caller's.
  KotlinWriter(std::string& out, std::vector<PositionEntry>* positions,
               std::string_view line_terminator = "\n")
      : line_terminator_(line_terminator),
        positions_(positions),
        first_own_entry_(positions ? positions->size() : 0),
        out_(out) {}

  Res increase_indent() override;
  Res decrease_indent() override;
  Res write_semi(OptSpan span) override { return write(span, ";"); }
  Res write_space() override { return write(std::nullopt, " "); }
  Res write_keyword(OptSpan span, std::string_view text) override { return write(span, text); }
  Res write_operator(OptSpan span, std::string_view text) override {
    return write(span, kotlin_operator(text));
  }
  Res write_param(std::string_view text) override { return write(std::nullopt, text); }
  Res write_property(std::string_view text) override { return write(std::nullopt, text); }
  Res write_line() override;
  Res write_lit(SourceSpan span, std::string_view text) override;
  Res write_comment(std::string_view text) override { return write(std::nullopt, text); }
  Res write_str_lit(SourceSpan span, std::string_view text) override {
    return write_lit(span, text);
  }
  Res write_str(std::string_view text) override { return write(std::nullopt, text); }
  Res write_symbol(SourceSpan span, std::string_view text) override { return write(span, text); }
  Res write_punct(OptSpan span, std::string_view text) override { return write(span, text); }
  bool care_about_srcmap() const override { return positions_ != nullptr; }
  Res add_srcmap(BytePosition pos) override;
  Res commit_pending_semi() override { return {}; }

  size_t indent_level() const { return indent_level_; }
  size_t line() const { return line_; }
  size_t column() const { return column_; }

 private:
  Res write(OptSpan span, std::string_view text);
  void record(BytePosition pos);

  size_t indent_level_ = 0;
  size_t line_ = 0;
  size_t column_ = 0;
  std::string line_terminator_;
  std::vector<PositionEntry>* positions_;
  // Entries before this index were in the list before this writer: never
  // compared against.
  size_t first_own_entry_ = 0;
  std::string& out_;
  std::optional<BytePosition> pending_position_;
  bool at_line_start_ = true;
};

}  // namespace kuv_kotlin_codegen
