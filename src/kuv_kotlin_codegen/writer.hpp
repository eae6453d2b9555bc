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
#include "kuv_utils/codegen.hpp"

namespace kuv_kotlin_codegen {

using kuv_common::BytePosition;
using kuv_common::SourceSpan;
using OptSpan = std::optional<SourceSpan>;

// Success, or the error that stops printing and travels unchanged to the caller.
using Res = kuv::Result<void>;

// Returns from the enclosing function with the error of a failed step.
#define KUV_KT_TRY(...) KUV_CODEGEN_TRY(__VA_ARGS__)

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

using kuv_utils::codegen::compute_line_starts;
using kuv_utils::codegen::PositionEntry;

class KotlinWriter final : public WriteKotlin {
 public:
  // `positions` present exactly when a source map is wanted; both the buffer
  // and the list stay the caller's.
  KotlinWriter(std::string& out, std::vector<PositionEntry>* positions,
               std::string_view line_terminator = "\n")
      : sink_(out, positions, line_terminator) {}

  Res increase_indent() override {
    sink_.increase_indent();
    return {};
  }
  Res decrease_indent() override {
    sink_.decrease_indent();
    return {};
  }
  Res write_semi(OptSpan span) override { return write(span, ";"); }
  Res write_space() override { return write(std::nullopt, " "); }
  Res write_keyword(OptSpan span, std::string_view text) override { return write(span, text); }
  Res write_operator(OptSpan span, std::string_view text) override {
    return write(span, kotlin_operator(text));
  }
  Res write_param(std::string_view text) override { return write(std::nullopt, text); }
  Res write_property(std::string_view text) override { return write(std::nullopt, text); }
  Res write_line() override {
    sink_.write_line();
    return {};
  }
  Res write_lit(SourceSpan span, std::string_view text) override {
    sink_.write_lit(span, text);
    return {};
  }
  Res write_comment(std::string_view text) override { return write(std::nullopt, text); }
  Res write_str_lit(SourceSpan span, std::string_view text) override {
    return write_lit(span, text);
  }
  Res write_str(std::string_view text) override { return write(std::nullopt, text); }
  Res write_symbol(SourceSpan span, std::string_view text) override { return write(span, text); }
  Res write_punct(OptSpan span, std::string_view text) override { return write(span, text); }
  bool care_about_srcmap() const override { return sink_.records(); }
  Res add_srcmap(BytePosition pos) override {
    sink_.add_srcmap(pos);
    return {};
  }
  Res commit_pending_semi() override { return {}; }

  size_t indent_level() const { return sink_.indent(); }
  size_t line() const { return sink_.line(); }
  size_t column() const { return sink_.column(); }

 private:
  Res write(OptSpan span, std::string_view text) {
    sink_.write(span, text);
    return {};
  }

  kuv_utils::codegen::TextSink sink_;
};

}  // namespace kuv_kotlin_codegen
