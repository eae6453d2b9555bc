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

#include "kuv_codegen/codegen.hpp"
#include "kuv_codegen/text_writer.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/span.hpp"

namespace kuv_kotlin_codegen {

using kuv_codegen::OptSpan;
using kuv_common::BytePosition;
using kuv_common::SourceSpan;

// Success, or the error that stops printing and travels unchanged to the caller.
using Res = kuv_common::Result<void>;

// Bit operators are written as Kotlin's infix words (see `kotlin_operator`).
class WriteKotlin : public kuv_codegen::WriteText {};

// The Kotlin text of an operator: the bit operators become "shl", "shr",
// "ushr", "and", "or", "xor"; every other text (compound assignments
// included) is returned unchanged.
std::string_view kotlin_operator(std::string_view op);

using kuv_codegen::compute_line_starts;
using kuv_codegen::PositionEntry;

class KotlinWriter final : public kuv_codegen::SinkWriter<WriteKotlin> {
 public:
  KotlinWriter(std::string& out, std::vector<PositionEntry>* positions,
               std::string_view line_terminator = "\n")
      : SinkWriter(out, positions, line_terminator) {}

  Res write_operator(OptSpan span, std::string_view text) override {
    return write(span, kotlin_operator(text));
  }

  size_t indent_level() const { return sink_.indent(); }
};

}  // namespace kuv_kotlin_codegen
