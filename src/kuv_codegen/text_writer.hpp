// The text-writer interface the printers speak to, and its implementation
// over `TextSink`. A printer's writer interface (`WriteKotlin`, `WriteSwift`)
// extends `WriteText`; its writer is `SinkWriter` over that interface with
// the printer's own operations added.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_codegen/codegen.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/span.hpp"

namespace kuv_codegen {

using OptSpan = std::optional<SourceSpan>;

// The longest text a printer may write. Some rewrites nest what the source
// chained (a Swift `else if` chain becomes nested blocks, each indented one
// level deeper), so the text can grow with the square of the source; at the
// first line break past this the print fails instead of taking the host's
// memory.
inline constexpr size_t kMaxPrintedBytes = size_t{256} << 20;

// Every operation but `care_about_srcmap` returns success or an output
// error, which printers pass up unchanged.
class WriteText {
 public:
  virtual ~WriteText() = default;

  virtual kuv_common::Result<void> increase_indent() = 0;
  virtual kuv_common::Result<void> decrease_indent() = 0;
  virtual kuv_common::Result<void> write_semi(OptSpan span) = 0;
  virtual kuv_common::Result<void> write_space() = 0;
  virtual kuv_common::Result<void> write_keyword(OptSpan span, std::string_view text) = 0;
  virtual kuv_common::Result<void> write_operator(OptSpan span, std::string_view text) = 0;
  virtual kuv_common::Result<void> write_param(std::string_view text) = 0;
  virtual kuv_common::Result<void> write_property(std::string_view text) = 0;
  virtual kuv_common::Result<void> write_line() = 0;
  virtual kuv_common::Result<void> write_lit(SourceSpan span, std::string_view text) = 0;
  virtual kuv_common::Result<void> write_comment(std::string_view text) = 0;
  // Literal text: the span's start is recorded before the indentation a
  // fresh line still owes.
  virtual kuv_common::Result<void> write_str_lit(SourceSpan span, std::string_view text) = 0;
  virtual kuv_common::Result<void> write_str(std::string_view text) = 0;
  virtual kuv_common::Result<void> write_symbol(SourceSpan span, std::string_view text) = 0;
  virtual kuv_common::Result<void> write_punct(OptSpan span, std::string_view text) = 0;
  // Whether source positions are being recorded.
  virtual bool care_about_srcmap() const = 0;
  virtual kuv_common::Result<void> add_srcmap(BytePosition pos) = 0;
  // Flushes a deferred ";" (writers that defer none do nothing).
  virtual kuv_common::Result<void> commit_pending_semi() = 0;
};

// `Interface` (a `WriteText`) implemented over a `TextSink`: every text goes
// to the caller's buffer, with positions recorded when a list is given.
template <class Interface>
class SinkWriter : public Interface {
 public:
  using Res = kuv_common::Result<void>;

  // `positions` present exactly when a source map is wanted; both the buffer
  // and the list stay the caller's. The first line break past `max_bytes`
  // fails, and so does every one after it. Lines are checked rather than
  // every write: the checks then cost nothing that shows, and a text grows
  // past any bound only in lines (a line is as long as what it prints).
  SinkWriter(std::string& out, std::vector<PositionEntry>* positions, std::string_view line_break,
             size_t max_bytes = kMaxPrintedBytes)
      : sink_(out, positions, line_break), max_bytes_(max_bytes) {}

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
  Res write_operator(OptSpan span, std::string_view text) override { return write(span, text); }
  Res write_param(std::string_view text) override { return write(std::nullopt, text); }
  Res write_property(std::string_view text) override { return write(std::nullopt, text); }
  Res write_line() override {
    sink_.write_line();
    if (sink_.size() > max_bytes_) [[unlikely]]
      return too_long_failure();
    return {};
  }
  Res write_lit(SourceSpan span, std::string_view text) override {
    sink_.write_lit(span, text);
    note(span.lo);
    return {};
  }
  Res write_comment(std::string_view text) override { return write(std::nullopt, text); }
  Res write_str_lit(SourceSpan span, std::string_view text) override {
    sink_.write_lit(span, text);
    note(span.lo);
    return {};
  }
  Res write_str(std::string_view text) override { return write(std::nullopt, text); }
  Res write_symbol(SourceSpan span, std::string_view text) override { return write(span, text); }
  Res write_punct(OptSpan span, std::string_view text) override { return write(span, text); }
  bool care_about_srcmap() const override { return sink_.records(); }
  Res add_srcmap(BytePosition pos) override {
    note(pos);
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

  // Whether the text has passed the longest the writer allows, and the last
  // source position given on its own or with a literal (the empty position
  // when none was): where printing had got to. Printers give a position for
  // nearly every node.
  bool too_long() const { return too_long_; }
  BytePosition last_source_pos() const { return last_pos_; }

 protected:
  TextSink sink_;

 private:
  // Where printing has got to, for the report of a text that is too long.
  void note(BytePosition pos) {
    if (pos.value != 0) last_pos_ = pos;
  }
  [[gnu::noinline, gnu::cold]] Res too_long_failure() {
    too_long_ = true;
    const bool mib = max_bytes_ % (size_t{1} << 20) == 0;
    return std::unexpected(kuv_common::Error(
        "the printed text is longer than " +
        (mib ? std::to_string(max_bytes_ >> 20) + " MiB" : std::to_string(max_bytes_) + " bytes")));
  }

  size_t max_bytes_;
  BytePosition last_pos_;
  bool too_long_ = false;
};

}  // namespace kuv_codegen
