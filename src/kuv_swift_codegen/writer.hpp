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

#include "kuv_codegen/codegen.hpp"
#include "kuv_codegen/text_writer.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/span.hpp"

namespace kuv_swift_codegen {

using kuv_codegen::OptSpan;
using kuv_common::BytePosition;
using kuv_common::SourceSpan;
// One recorded position: source position, output line, UTF-16 column.
using OutputPosition = kuv_codegen::PositionEntry;
using kuv_codegen::compute_line_starts;

// Success, or the error that stops printing and travels unchanged to the caller.
using Res = kuv_common::Result<void>;

class WriteSwift : public kuv_codegen::WriteText {
 public:
  // The indentation level, saved and restored around text that must start
  // at column 0.
  virtual size_t get_indent() const = 0;
  virtual void set_indent(size_t level) = 0;
};

class SwiftWriter final : public kuv_codegen::SinkWriter<WriteSwift> {
 public:
  // `positions` present exactly when a source map is wanted; both the buffer
  // and the list stay the caller's.
  SwiftWriter(std::string_view new_line, std::string& out, std::vector<OutputPosition>* positions,
              size_t max_bytes = kuv_codegen::kMaxPrintedBytes)
      : SinkWriter(out, positions, new_line, max_bytes) {}

  size_t get_indent() const override { return sink_.indent(); }
  void set_indent(size_t level) override { sink_.set_indent(level); }
};

}  // namespace kuv_swift_codegen
