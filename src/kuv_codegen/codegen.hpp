// What the Kotlin and Swift printers share: the text sink that indents lazily
// and records source positions by output line and UTF-16 column, the tests
// that decide where a blank is needed between two pieces of printed text,
// the comment tests and the trailing-comma test of source lists. None of
// them knows the target language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_common/span.hpp"
#include "kuv_common/utf8.hpp"

// Returns from the enclosing printer operation with the error of a failed
// step (printer operations return `kuv_common::Result<void>`).
#define KUV_CODEGEN_TRY(...)                                         \
  do {                                                               \
    if (auto kuv_cg_res_ = (__VA_ARGS__); !kuv_cg_res_) [[unlikely]] \
      return std::unexpected(std::move(kuv_cg_res_).error());        \
  } while (0)

namespace kuv_codegen {

using kuv_common::BytePosition;
using kuv_common::SourceSpan;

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

// UTF-16 code units of UTF-8 text: one per character, two above U+FFFF.
size_t utf16_length(std::string_view text);

// The output text of a printer: appends to a caller-owned buffer, writes four
// blanks per indentation level before the first text of a line and, when a
// positions list is given, counts lines and UTF-16 columns and records
// (source position, line, column) entries, each triple once. Position 0
// marks a synthesized node and is never recorded.
class TextSink {
 public:
  TextSink(std::string& out, std::vector<PositionEntry>* positions, std::string_view line_break)
      : line_break_(line_break),
        positions_(positions),
        first_own_entry_(positions ? positions->size() : 0),
        out_(out) {}

  // Text bound to `span`: its start recorded after the indentation a fresh
  // line owes (and after a pending position), its end after the text.
  void write(const std::optional<SourceSpan>& span, std::string_view text);
  // A literal: its start recorded before the indentation a fresh line owes
  // and before a pending position, its end after the text.
  void write_lit(SourceSpan span, std::string_view text);
  // A line break; none at the start of a line. A pending position moves to
  // the start of the new line, or is dropped when no break is written.
  void write_line();
  // At the start of a line the position waits for the line's first text (or
  // the next line break); elsewhere it is recorded at once.
  void add_srcmap(BytePosition pos);

  void increase_indent() { ++indent_; }
  // Never below zero, whatever an unbalanced caller does.
  void decrease_indent() {
    if (indent_ > 0) --indent_;
  }
  size_t indent() const { return indent_; }
  void set_indent(size_t level) { indent_ = level; }
  bool records() const { return positions_ != nullptr; }
  // Bytes in the caller's buffer.
  size_t size() const { return out_.size(); }
  size_t line() const { return line_; }
  size_t column() const { return column_; }

 private:
  void record(BytePosition pos);

  size_t indent_ = 0;
  size_t line_ = 0;
  size_t column_ = 0;
  std::string line_break_;
  std::vector<PositionEntry>* positions_;
  // Entries before this index were in the list before this sink: never
  // compared against.
  size_t first_own_entry_ = 0;
  std::string& out_;
  std::optional<BytePosition> pending_position_;
  bool at_line_start_ = true;
};

// A number in plain decimal notation, never with an exponent: the fewest
// digits that read back to the same double ("NaN" for not-a-number).
std::string plain_decimal(double value);

// The lexer keeps an escape of a lone surrogate as its text, `\uD83D` or
// `\u{D83D}`. At `text[i] == '\\'`: the surrogate and the escape's length.
std::optional<std::pair<uint32_t, size_t>> lone_surrogate_escape(std::string_view text, size_t i);
// One character a string literal writes as an escape sequence.
struct CharEscape {
  char32_t c;
  std::string_view text;
};

// Appends the escape `escapes` lists for `c`; false when it lists none.
inline bool append_listed_escape(std::string& out, char32_t c,
                                 std::span<const CharEscape> escapes) {
  for (const CharEscape& escape : escapes) {
    if (escape.c == c) {
      out += escape.text;
      return true;
    }
  }
  return false;
}

// `text` (UTF-8) between double quotes, each character through
// `append_char(out, c)` (an invalid sequence as U+FFFD). With
// `surrogate_markers` a lone surrogate escape the lexer kept as text goes
// through `append_lone(out, surrogate)` instead.
template <class AppendChar, class AppendLone>
std::string quote_string(std::string_view text, bool surrogate_markers, AppendChar append_char,
                         AppendLone append_lone) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    if (surrogate_markers && text[i] == '\\') {
      if (const auto lone = lone_surrogate_escape(text, i)) {
        append_lone(out, lone->first);
        i += lone->second;
        continue;
      }
    }
    const auto ch = kuv_common::decode_utf8(text, i);
    append_char(out, ch.ok ? ch.c : kuv_common::kReplacementChar);
    i += ch.len;
  }
  out += '"';
  return out;
}

// The value a template piece's raw source text stands for: escapes become
// their characters, CR and CR LF become LF, line continuations vanish. A
// lone surrogate escape gives the surrogate itself.
std::u32string cooked_template(std::string_view raw);

// A backslash followed by NUL becomes a single backslash.
std::string handle_invalid_unicodes(std::string_view text);
// The same as a view, for printing a name: `text` itself when it holds no
// backslash followed by NUL (nearly every name, so nothing is copied),
// otherwise the repaired text, kept in `storage`.
std::string_view handle_invalid_unicodes(std::string_view text, std::string& storage);

// Whether printed text begins or ends with a letter or digit, so that a
// keyword or word operator beside it needs a blank.
bool starts_with_alpha_num(const kuv_ast::Expr& e);
bool starts_with_alpha_num(const kuv_ast::Pat& p);
bool starts_with_alpha_num(const kuv_ast::Stmt& s);
bool starts_with_alpha_num(const kuv_ast::PropName& n);
bool ends_with_alpha_num(const kuv_ast::Expr& e);
bool ends_with_alpha_num(const kuv_ast::Pat& p);
bool ends_with_alpha_num(const kuv_ast::VarDeclOrPat& h);

// Whether a unary operator and its operand would glue into another token.
bool should_emit_whitespace_before_operand(const kuv_ast::UnaryExpr& unary);
// Whether a binary operator and its right operand would glue (minified).
bool require_space_before_rhs(const kuv_ast::Expr& rhs, kuv_ast::BinaryOp op);
// No comment stored just before the span's last byte (a dummy span or no
// store counts as none).
bool is_empty_comments(kuv_common::SourceSpan span, const kuv_common::CommentStore* comments);
// Whether a comment before `expr` (or before the operand it starts with)
// would end the line: a line comment or a block comment holding a break.
bool has_leading_comment(const kuv_common::CommentStore* comments, const kuv_ast::Expr& expr);
// A block comment's text as it may stand between "/*" and "*/" in Kotlin
// and Swift, which nest block comments where the source language does not:
// a "/*" inside would leave a level open for a later "*/" (in a string, say)
// to close, and the text after it would be code. Every "/*" and "*/" is
// broken by a blank ("/ *", "* /"), and so is a "/" at either end, which
// the markers' "*" would glue onto. The text itself when it needs none,
// else `scratch`.
std::string_view unnested_comment_text(std::string_view text, std::string& scratch);
// Whether the source text of a list's parent span, less its last character,
// ends with a comma (a span without source text has none).
bool source_has_trailing_comma(const kuv_common::SourceRegistry* registry, SourceSpan parent);

bool is_bin_bit_op(std::string_view op);
bool is_assign_bit_op(std::string_view op);
// The marker decorator `throws`, which is never printed as an attribute.
bool is_ignore_decorator(const kuv_ast::Decorator& decorator);

}  // namespace kuv_codegen
