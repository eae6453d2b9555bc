// The lexer: turns the text of one source file into the tokens the parser
// reads, one `next()` call per token. It skips white space and comments
// (buffering comments for delivery to the comment store at the end of the
// input), reads punctuators, operators, strings, templates, words and numbers,
// and reads a regular-expression literal only when the parser asks for one.
//
// A lexer is copied together with the parser for speculative parsing. A copy
// shares the recorded errors, the string tables and the scratch buffer with
// the lexer it came from (one shared block), and has its own cursor, state,
// open brackets and comment lists; copying costs one reference count and a
// few words (and the token context stack under the jsx option).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_ast/es_version.hpp"
#include "kuv_common/big_int.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/span.hpp"
#include "kuv_parser/context.hpp"
#include "kuv_parser/error.hpp"
#include "kuv_parser/lexer/comments_buffer.hpp"
#include "kuv_parser/lexer/input.hpp"
#include "kuv_parser/lexer/shared_str_table.hpp"
#include "kuv_parser/lexer/state.hpp"
#include "kuv_parser/syntax.hpp"
#include "kuv_parser/token.hpp"

namespace kuv_parser {

namespace lexer {
// A code value produced by the escape readers; always a Unicode scalar value.
using Char = char32_t;
// The characters one escape stands for (at most a dozen, for a kept surrogate
// escape such as `\u{D800}`).
using CharIter = std::u32string;
namespace util {
// The optional accumulator of raw text passed to the escape and digit
// readers: nullptr collects nothing.
using Raw = std::string*;
}  // namespace util
}  // namespace lexer

class Lexer {
 public:
  Lexer(Syntax syntax, kuv_ast::EsVersion target, SourceInput input,
        kuv_common::CommentStore* comments = nullptr);

  // The next token; none at the end of the input (where the buffered comments
  // are delivered, once).
  std::optional<TokenAndSpan> next();
  // `next()` into the slot `out`, whose old token is released: the readers
  // write the token where it stays. False at the end of the input, where
  // the slot holds no token.
  bool next_into(TokenAndSpan& out);

  // ---- Steering by the parser -------------------------------------------
  // Stores the context; a context with `module` set releases the queued
  // module-mode errors first.
  void set_ctx(Context ctx);
  // `set_ctx` for the parser's guards, which run several times a token. While
  // `module` is set nothing is queued (module-mode errors count at once; a
  // kept speculative attempt that hands its queue to the parser installs its
  // context with `set_ctx`), so only turning `module` on can find queued
  // errors.
  void switch_ctx(Context ctx) {
    if (ctx.module && !ctx_.module) [[unlikely]] {
      set_ctx(ctx);
      return;
    }
    ctx_ = ctx;
  }
  Context ctx() const { return ctx_; }
  Syntax syntax() const { return syntax_; }
  kuv_ast::EsVersion target() const { return target_; }
  void add_error(Error error);
  void add_module_mode_error(Error error);
  std::vector<Error> take_errors();
  BytePosition start_pos() const { return start_pos_; }
  // The JSX token contexts (see `State`): without the jsx option they are
  // not kept and the stack stays empty.
  void set_expr_allowed(bool allow) { state.expr_allowed = allow; }
  const TokenContexts& token_context() const { return state.context; }
  void set_token_context(TokenContexts contexts) { state.context = std::move(contexts); }
  const OpenBrackets& open_brackets() const { return state.brackets; }
  // Whether the innermost open bracket is a parenthesis around an expression
  // (arguments, parameters, a group), where a keyword followed by `=` reads
  // as a name.
  bool in_expr_paren() const {
    if (jsx_) [[unlikely]]
      return state.context.current_is(TokenContext::ParenExpr);
    return state.brackets.top() == OpenBrackets::Paren;
  }
  // What `enter_bracket_free` saves: the bracket floor, and under the jsx
  // option the token contexts.
  struct SavedBrackets {
    OpenBrackets::Floor floor;
    TokenContexts contexts;
  };
  // Reads on as though no bracket were open (the token contexts keep their
  // bottom entry), until `restore_brackets` puts back what it returns.
  SavedBrackets enter_bracket_free() {
    SavedBrackets saved{state.brackets.raise_floor(), {}};
    if (jsx_) [[unlikely]] {
      std::vector<TokenContext> bottom;
      if (!state.context.entries().empty()) bottom.push_back(state.context.entries().front());
      saved.contexts = std::exchange(state.context, TokenContexts(std::move(bottom)));
    }
    return saved;
  }
  void restore_brackets(SavedBrackets saved) {
    state.brackets.restore(saved.floor);
    if (jsx_) [[unlikely]]
      state.context = std::move(saved.contexts);
  }
  // The next `next()` reads a regular-expression literal from `pos`.
  void set_regex_request(std::optional<BytePosition> pos) {
    state.regex_request = pos;
    refresh_unusual_start();
  }
  // Reads on from `pos`, which lies inside the token handed out last, as
  // though that token had ended there as `prev` (the first `<` of a `<<`
  // that opens a type-argument list). Nothing after the token may have been
  // read yet.
  void resume_inside_last_token(BytePosition pos, const Token& prev);
  // The recoverable-error lists this lexer records into (shared by copies).
  const RecordedErrors& recorded_errors() const { return *errors_; }
  RecordedErrors& recorded_errors() { return *errors_; }
  std::shared_ptr<RecordedErrors> recorded_errors_handle() const { return errors_; }
  // Makes this lexer record into `errors` from now on (a speculative copy
  // may get fresh lists, merged into the parent's when the attempt is kept).
  void set_recorded_errors(std::shared_ptr<RecordedErrors> errors) { errors_ = std::move(errors); }
  // When false, reaching the end of the input keeps the buffered comments
  // instead of handing them to the comment store: a speculative copy must
  // never deliver. Set back to true, the next `next()` at the end of the
  // input (or `flush_comments`) delivers them.
  void set_comment_delivery(bool deliver) { deliver_comments_ = deliver; }

  // What a speculative attempt saves of the lexer to go back to: the cursor,
  // the state between tokens, the buffered comments, the context and whether
  // comments are delivered. The tables and error lists that copies share are
  // not part of it. Marks are assigned, not made anew, so that one kept for
  // reuse holds on to the storage of its stacks.
  struct Mark {
    SourceInput input;
    lexer::state::State state;
    std::optional<CommentsBuffer> comments;
    Context ctx;
    bool deliver_comments = true;
    bool unusual_start = true;
  };
  void save(Mark& mark) const {
    mark.input = input_;
    mark.state = state;
    if (comment_buffer_) mark.comments = comment_buffer_;
    mark.ctx = ctx_;
    mark.deliver_comments = deliver_comments_;
    mark.unusual_start = unusual_start_;
  }
  void restore(const Mark& mark) {
    input_ = mark.input;
    state = mark.state;
    if (comment_buffer_) comment_buffer_ = mark.comments;
    ctx_ = mark.ctx;
    deliver_comments_ = mark.deliver_comments;
    unusual_start_ = mark.unusual_start;
  }

  // ---- Character access ---------------------------------------------------
  std::optional<char32_t> cur() const { return input_.cur(); }
  std::optional<char32_t> peek() const { return input_.peek(); }
  std::optional<char32_t> peek_ahead() const { return input_.peek_ahead(); }
  void bump() { input_.bump(); }
  bool is_str(std::string_view text) const { return input_.is_str(text); }
  BytePosition cur_pos() const { return input_.cur_pos(); }
  SourceInput& input() { return input_; }
  const SourceInput& input() const { return input_; }

  // ---- Shared tables --------------------------------------------------------
  SharedStrTable& str_table() { return shared_->strs; }
  AtomCache& atoms() { return shared_->atoms; }
  // Shared by all lexers of the thread (see `WordTable`).
  static WordTable& words() { return WordTable::of_this_thread(); }
  // Scratch text reused by the readers; one reader uses it at a time.
  std::string& text_buffer() { return shared_->text_buffer; }

  // ---- Errors ---------------------------------------------------------------
  // Fatal errors, returned to the caller.
  Error error(BytePosition start, SyntaxError kind) const;
  Error error_span(SourceSpan span, SyntaxError kind) const;
  // Recoverable errors, recorded (dropped under `ignore_errors`).
  void emit_error(BytePosition start, SyntaxError kind);
  void emit_error_span(SourceSpan span, SyntaxError kind);
  // Errors in strict code only: recorded now in strict code, else queued
  // until module code is known.
  void emit_strict_mode_error(BytePosition start, SyntaxError kind);
  void emit_strict_mode_error_span(SourceSpan span, SyntaxError kind);
  void emit_module_mode_error(BytePosition start, SyntaxError kind);
  void emit_module_mode_error_span(SourceSpan span, SyntaxError kind);
  // The span from `start` to the current position.
  SourceSpan span_from(BytePosition start) const { return SourceSpan(start, cur_pos()); }

  // ---- Token readers ----------------------------------------------------------
  // The readers write their token into `out`, a slot that owns nothing; one
  // that meets an error writes a lexing-error token.
  // One token at the cursor; false at the end of the input.
  bool read_token(Token& out);
  void read_token_dot(Token& out);
  void read_token_question_mark(Token& out);
  void read_token_colon(Token& out);
  void read_token_logical(Token& out, char c);
  void read_token_mul_mod(Token& out, char c);
  void read_slash(Token& out);
  void read_token_lt_gt(Token& out);

  // White space (and comments when `skip_comments`).
  PResult<void> skip_space(bool skip_comments);
  // Skips `start_skip` characters, then the rest of the line as a comment.
  void skip_line_comment(uint32_t start_skip);
  PResult<void> skip_block_comment();
  // Delivers the buffered comments when the input has been read to its end
  // (the token loop does so by itself; an entry point may call it once the
  // parse is over, in case its last read happened under a speculative
  // context).
  void flush_comments();

  // ---- Strings, escapes, templates, regular expressions, words -------------
  void read_str_lit(Token& out);
  // At `\`: none for a line continuation, else the characters it stands for.
  PResult<std::optional<lexer::CharIter>> read_escaped_char(lexer::util::Raw raw, bool in_template);
  // At the `u` of `\u` (the backslash consumed). In strings and templates a
  // high surrogate escape directly followed by a low one stands for the
  // character the pair encodes; in words (`in_word`) every escape must be a
  // character by itself, so a surrogate escape is always kept as written.
  PResult<lexer::CharIter> read_unicode_escape(lexer::util::Raw raw, bool in_word);
  // A template's next token at the cursor, its text or its end: the closing
  // backquote or the `${` after a text. A text without an escape or a CR is
  // read here, any other by `read_template_token`.
  void read_template_token_into(Token& out, BytePosition tpl_start);
  PResult<Token> read_template_token(BytePosition tpl_start);
  PResult<Token> read_regex_literal(BytePosition start);
  // Any word, escapes and non-ASCII characters included (`read_plain_word`
  // takes the common ones).
  void read_word(Token& out);
  // Reads an identifier's text (escapes decoded) into the text buffer; the
  // result views the buffer and is valid until the buffer's next use.
  struct WordText {
    std::string_view text;
    bool had_escape;
  };
  PResult<WordText> read_word_text();

  // ---- Numeric literals (number.cpp) ----------------------------------------
  // The raw texts are slices of the input.
  struct NumberLit {
    double value;
    std::string_view raw;
  };
  struct BigIntLit {
    BigIntValue value;
    std::string_view raw;
  };
  // At a decimal digit, or at a `.` followed by one (`starts_with_dot`).
  PResult<std::variant<NumberLit, BigIntLit>> read_number(bool starts_with_dot);
  // At a `0`: a prefixed, legacy or decimal literal.
  PResult<Token> read_token_zero();
  // Up to `len` digits of `radix` (0: any number); none when fewer than
  // `len` digits (or no digit) were read. Fails on 32-bit overflow.
  PResult<std::optional<uint32_t>> read_int_u32(uint32_t radix, uint8_t len, lexer::util::Raw raw);
  PResult<void> ensure_not_ident();
  PResult<double> make_legacy_octal(BytePosition start, double value);

  // ---- JSX (jsx.cpp; only reachable with the jsx option) -------------------
  // The next token among JSX children: text, a tag start, or the ordinary
  // token at a `<` or `{`.
  PResult<Token> read_jsx_token();
  // At a character that can start an identifier: a tag or attribute name.
  PResult<Token> read_jsx_word();
  // At the opening quote of an attribute value.
  PResult<Token> read_jsx_str(char32_t quote);
  // At `&`: the character a reference stands for and its source text, or
  // `&` itself (with the text "&") when no reference is there.
  PResult<std::pair<char32_t, std::string_view>> read_jsx_entity();
  // At a line terminator: consumes it (CR LF as one) and returns its text,
  // "\n" for CR LF when `normalize_crlf`.
  std::string_view read_jsx_new_line(bool normalize_crlf);

  // Public so that the readers in other files reach it directly.
  lexer::state::State state;

 private:
  struct Shared {
    SharedStrTable strs;
    AtomCache atoms;
    std::string text_buffer;
  };

  // The common path of `next_into` (see there), for a slot that owns
  // nothing, outside the unusual starts and a template's text.
  bool read_common_into(TokenAndSpan& out);
  // The end of the common path: the token of `len` bytes at the cursor is
  // passed over, recorded in the state and its span written.
  bool finish_common_token(TokenAndSpan& out, size_t len);
  // The common path at an ASCII word start, `at`, where `avail` bytes are
  // left (the cursor is there).
  bool read_known_word_into(TokenAndSpan& out, BytePosition space_start, const unsigned char* at,
                            size_t avail);
  // The common path at a string literal's quote, `at`, where `avail` bytes
  // are left (the cursor is there).
  bool read_plain_str_into(TokenAndSpan& out, BytePosition space_start, const unsigned char* at,
                           size_t avail);
  // The common path at a decimal digit: a decimal integer of at most eight
  // digits, without a leading zero, that no fraction, exponent, suffix,
  // separator or word character follows.
  bool read_plain_number_into(TokenAndSpan& out, BytePosition space_start);
  // `next_into` for whatever its common path leaves: a slot that owns a
  // payload, a requested regular expression, the first token, the jsx option
  // and a template's text.
  bool read_general_into(TokenAndSpan& out);
  // `next_into` once the ASCII blanks before the token, from `space_start`,
  // have been passed over (and the line break among them recorded), for
  // every token the common path does not read itself. The slot owns nothing.
  bool read_after_blanks_into(TokenAndSpan& out, BytePosition space_start);
  // Records the token just read in the state and writes its span and line
  // break into the slot.
  bool finish_token(TokenAndSpan& out);
  bool read_next_token_jsx(Token& out);
  bool skip_space_before_token(Token& out);
  void refresh_unusual_start() {
    unusual_start_ = state.regex_request || state.at_first_token || jsx_;
  }
  bool read_token_here(Token& out);
  // At an ASCII word start: a word of ASCII word bytes is read here, inlined
  // into the token dispatch; any other goes to `read_word`.
  void read_plain_word(Token& out);
  // A keyword read inside expression parentheses: the keyword, or a name
  // when `=` follows.
  void put_keyword_in_paren(Token& out, const Word& word);
  // A string literal of one plain run between its quotes, `literal` being
  // its whole text and `head` that text's head (`WordTable::head_of`). The
  // table gives the value; the raw text is the literal's own slice.
  void put_plain_str_lit(Token& out, std::string_view literal, uint64_t head) {
    out.put(tok::Str{literals_->lookup(literal, head), literal});
  }
  void read_token_eq_bang(Token& out, char c);
  void read_token_plus_minus(Token& out, char c);
  // A numeric literal's token, or the error that reading it met.
  static void put_number(Token& out, PResult<std::variant<NumberLit, BigIntLit>>&& number);
  // A merge-conflict marker of `skip` more characters at the cursor.
  PResult<void> skip_merge_conflict_marker(BytePosition marker_start, uint32_t skip);
  void push_comment(SourceComment comment, bool for_next_token);
  void deliver_comments();
  // After a keyword inside parentheses: whether the next significant
  // character is `=`, leaving no trace.
  PResult<bool> keyword_followed_by_assign();

  // Set by a reader that skipped a marker or HTML-like comment line: its
  // token is a placeholder and `read_token` reads on.
  bool restart_ = false;
  // The word table of the thread that made the lexer (a lexer is used on
  // that thread only), kept here so that reading a word does not look it up.
  WordTable* words_ = &WordTable::of_this_thread();
  StrLitTable* literals_ = &StrLitTable::of_this_thread();
  kuv_common::CommentStore* comment_sink_ = nullptr;
  std::optional<CommentsBuffer> comment_buffer_;
  SourceInput input_;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<RecordedErrors> errors_;
  bool deliver_comments_ = true;
  BytePosition start_pos_;
  Context ctx_;
  Syntax syntax_;
  kuv_ast::EsVersion target_;
  // The syntax options read for every token, as plain flags.
  bool jsx_;
  bool typescript_;
  // Whether the next token needs more than the common path: a requested
  // regular expression, the first token, or the jsx option. One flag, as it
  // is tested for every token.
  bool unusual_start_ = true;
};

}  // namespace kuv_parser
