// The Swift text writer: everything the Swift emitter prints goes through
// the `WriteSwift` interface, one call per keyword, operator, literal, line
// break or source position. `SwiftWriter` appends the text to a caller-owned
// buffer, writes four blanks per indentation level at each line start and,
// when a source map is wanted, counts lines and UTF-16 columns and records
// (source position, line, column) entries. Operator texts pass unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_common/error.hpp"
#include "kuv_common/span.hpp"
#include "kuv_utils/codegen.hpp"

namespace kuv_swift_codegen {

using kuv_common::BytePosition;
using kuv_common::SourceSpan;
using OptSpan = std::optional<SourceSpan>;
// One recorded position: source position, output line, UTF-16 column.
using OutputPosition = kuv_utils::codegen::PositionEntry;
using kuv_utils::codegen::compute_line_starts;

// Success, or the error that stops printing and travels unchanged to the caller.
using Res = kuv::Result<void>;

// Returns from the enclosing function with the error of a failed step.
#define KUV_SW_TRY(...) KUV_CODEGEN_TRY(__VA_ARGS__)

class WriteSwift {
 public:
  virtual ~WriteSwift() = default;

  virtual Res increase_indent() = 0;
  virtual Res decrease_indent() = 0;
  virtual size_t get_indent() const = 0;
  virtual void set_indent(size_t level) = 0;
  virtual Res write_semi(OptSpan span) = 0;
  virtual Res write_space() = 0;
  virtual Res write_keyword(OptSpan span, std::string_view text) = 0;
  virtual Res write_operator(OptSpan span, std::string_view text) = 0;
  virtual Res write_param(std::string_view text) = 0;
  virtual Res write_property(std::string_view text) = 0;
  virtual Res write_line() = 0;
  virtual Res write_lit(SourceSpan span, std::string_view text) = 0;
  virtual Res write_comment(std::string_view text) = 0;
  // Literal text: the span's start is recorded before the indentation a
  // fresh line still owes.
  virtual Res write_str_lit(SourceSpan span, std::string_view text) = 0;
  virtual Res write_str(std::string_view text) = 0;
  virtual Res write_symbol(SourceSpan span, std::string_view text) = 0;
  virtual Res write_punct(OptSpan span, std::string_view text) = 0;
  // Whether source positions are being recorded.
  virtual bool care_about_srcmap() const = 0;
  virtual Res add_srcmap(BytePosition pos) = 0;
  // Flushes a deferred ";" (the Swift writer defers none).
  virtual Res commit_pending_semi() = 0;
};

class SwiftWriter final : public WriteSwift {
 public:
  // `positions` present exactly when a source map is wanted; both the buffer
  // and the list stay the caller's.
  SwiftWriter(std::string_view new_line, std::string& out, std::vector<OutputPosition>* positions)
      : sink_(out, positions, new_line) {}

  Res increase_indent() override {
    sink_.increase_indent();
    return {};
  }
  Res decrease_indent() override {
    sink_.decrease_indent();
    return {};
  }
  size_t get_indent() const override { return sink_.indent(); }
  void set_indent(size_t level) override { sink_.set_indent(level); }
  Res write_semi(OptSpan span) override { return write(span, ";"); }
  Res write_space() override { return write(std::nullopt, " "); }
  Res write_keyword(OptSpan span, std::string_view text) override { return write(span, text); }
  Res write_operator(OptSpan span, std::string_view text) override { return write(span, text); }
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
    sink_.write_lit(span, text);
    return {};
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

  // The basic write every operation rests on.
  Res write(OptSpan span, std::string_view text) {
    sink_.write(span, text);
    return {};
  }
  size_t line() const { return sink_.line(); }
  size_t column() const { return sink_.column(); }

 private:
  kuv_utils::codegen::TextSink sink_;
};

}  // namespace kuv_swift_codegen
