#include "kuv_parser/lexer/lexer.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "kuv_common/white_space.hpp"
#include "kuv_parser/lexer/byte_scan.hpp"
#include "kuv_parser/lexer/char_class.hpp"

namespace kuv_parser {

using lexer::is_ident_start;
using lexer::is_line_terminator;
using lexer::is_white_space;

namespace {
using AO = kuv_ast::AssignOp;

// Position of the first line terminator in `s` (LF, CR, U+2028, U+2029 as
// E2 80 A8 / E2 80 A9), or s.size().
size_t find_line_terminator(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0;
  for (;;) {
    i += lexer::ascii_line_run(p + i, s.size() - i);
    if (i == s.size()) return i;
    const unsigned char b = p[i];
    if (b == '\n' || b == '\r') return i;
    if (b == 0xE2 && kuv_common::starts_with_unicode_line_terminator(s.substr(i))) return i;
    ++i;
  }
}

}  // namespace

Lexer::Lexer(Syntax syntax, kuv_ast::EsVersion target, SourceInput input,
             kuv_common::CommentStore* comments)
    : comment_sink_(comments),
      input_(input),
      shared_(std::make_shared<Shared>()),
      errors_(std::make_shared<RecordedErrors>()),
      start_pos_(input.cur_pos()),
      syntax_(syntax),
      target_(target),
      jsx_(syntax.jsx()),
      typescript_(syntax.typescript()) {
  if (comment_sink_) comment_buffer_.emplace();
  shared_->text_buffer.reserve(256);
  state = lexer::state::State(start_pos_, syntax_);
  refresh_unusual_start();
}

// ---- Errors ----------------------------------------------------------------

Error Lexer::error(BytePosition start, SyntaxError kind) const {
  return Error(span_from(start), std::move(kind));
}

Error Lexer::error_span(SourceSpan span, SyntaxError kind) const {
  return Error(span, std::move(kind));
}

void Lexer::emit_error(BytePosition start, SyntaxError kind) {
  emit_error_span(span_from(start), std::move(kind));
}

void Lexer::emit_error_span(SourceSpan span, SyntaxError kind) {
  if (ctx_.ignore_errors) return;
  errors_->add(Error(span, std::move(kind)));
}

void Lexer::emit_strict_mode_error(BytePosition start, SyntaxError kind) {
  emit_strict_mode_error_span(span_from(start), std::move(kind));
}

void Lexer::emit_strict_mode_error_span(SourceSpan span, SyntaxError kind) {
  if (ctx_.strict) {
    emit_error_span(span, std::move(kind));
    return;
  }
  add_module_mode_error(Error(span, std::move(kind)));
}

void Lexer::emit_module_mode_error(BytePosition start, SyntaxError kind) {
  emit_module_mode_error_span(span_from(start), std::move(kind));
}

void Lexer::emit_module_mode_error_span(SourceSpan span, SyntaxError kind) {
  add_module_mode_error(Error(span, std::move(kind)));
}

void Lexer::add_error(Error error) { errors_->add(std::move(error)); }

void Lexer::add_module_mode_error(Error error) {
  errors_->add_module_mode(std::move(error), ctx_.module);
}

std::vector<Error> Lexer::take_errors() { return errors_->take(); }

void Lexer::set_ctx(Context ctx) {
  if (ctx.module && !errors_->module_errors().empty()) errors_->release_module_errors();
  ctx_ = ctx;
}

// ---- Comments ----------------------------------------------------------------

void Lexer::push_comment(SourceComment comment, bool for_next_token) {
  if (for_next_token) {
    comment_buffer_->push_pending_leading(std::move(comment));
  } else {
    comment_buffer_->push(
        BufferedComment{std::move(comment), state.prev_end, BufferedCommentKind::Trailing});
  }
}

void Lexer::deliver_comments() {
  if (!comment_buffer_ || !comment_sink_) return;
  // A copy working on a speculative parse never delivers: if it is abandoned
  // its comments are lost with it, and if it is kept it delivers once the
  // parser switches delivery back on.
  if (!deliver_comments_) return;
  const BytePosition last = state.prev_end;
  const BufferedCommentKind pending_kind =
      last == start_pos_ ? BufferedCommentKind::Leading : BufferedCommentKind::Trailing;
  for (auto& c : comment_buffer_->take_pending_leading()) {
    comment_buffer_->push(BufferedComment{std::move(c), last, pending_kind});
  }
  for (auto& bc : comment_buffer_->take_comments()) {
    if (bc.kind == BufferedCommentKind::Leading) {
      comment_sink_->add_leading(bc.pos, std::move(bc.comment));
    } else {
      comment_sink_->add_trailing(bc.pos, std::move(bc.comment));
    }
  }
}

void Lexer::flush_comments() {
  if (input_.at_end()) deliver_comments();
}

void Lexer::skip_line_comment(uint32_t start_skip) {
  const BytePosition begin = cur_pos();
  for (uint32_t i = 0; i < start_skip; ++i) bump();
  const BytePosition text_start = cur_pos();
  const bool for_next = state.had_line_break || state.prev_kind == TokenKind::BinOp;
  size_t n = find_line_terminator(input_.rest());
  input_.bump_bytes(static_cast<uint32_t>(n));
  if (!input_.at_end()) state.had_line_break = true;
  const BytePosition end = cur_pos();
  if (comment_buffer_) {
    SourceComment c{kuv_common::CommentKind::Line, SourceSpan(begin, end),
                    str_table().intern(input_.slice(text_start, end))};
    push_comment(std::move(c), for_next);
  }
}

PResult<void> Lexer::skip_block_comment() {
  const BytePosition begin = cur_pos();
  input_.bump_bytes(2);
  const BytePosition text_start = cur_pos();
  bool was_star = false;
  if (input_.byte_at(0) == '*') {
    input_.bump_bytes(1);
    was_star = true;
  }
  bool for_next = state.had_line_break;
  if (!for_next) for_next = !state.prev_can_have_trailing_comment();
  std::string_view rest = input_.rest();
  size_t i = 0;
  for (;;) {
    if (state.had_line_break) {
      // Line breaks inside no longer matter: only the end is looked for.
      if (was_star && i < rest.size() && rest[i] == '/') {
        ++i;
        break;
      }
      const size_t close =
          i + lexer::find_block_comment_end(reinterpret_cast<const unsigned char*>(rest.data()) + i,
                                            rest.size() - i);
      if (close == rest.size()) {
        input_.bump_bytes(static_cast<uint32_t>(rest.size()));
        return std::unexpected(error(begin, SyntaxError::UnterminatedBlockComment));
      }
      i = close + 2;
      break;
    }
    const size_t plain = i;
    i += lexer::block_comment_run(reinterpret_cast<const unsigned char*>(rest.data()) + i,
                                  rest.size() - i);
    if (i != plain) was_star = false;
    if (i == rest.size()) {
      input_.bump_bytes(static_cast<uint32_t>(i));
      return std::unexpected(error(begin, SyntaxError::UnterminatedBlockComment));
    }
    const unsigned char b = static_cast<unsigned char>(rest[i]);
    if (b < 0x80) {
      ++i;
      if (was_star && b == '/') break;
      if (b == '\n' || b == '\r') state.had_line_break = true;
      was_star = b == '*';
    } else {
      input_.bump_bytes(static_cast<uint32_t>(i));
      char32_t c = *input_.cur();
      if (c == 0x2028 || c == 0x2029) state.had_line_break = true;
      was_star = false;
      input_.bump();
      rest = input_.rest();
      i = 0;
    }
  }
  input_.bump_bytes(static_cast<uint32_t>(i));
  const BytePosition end = cur_pos();
  if (auto r = skip_space(false); !r) return r;
  if (input_.byte_at(0) == ';') for_next = false;
  if (comment_buffer_) {
    SourceComment c{kuv_common::CommentKind::Block, SourceSpan(begin, end),
                    str_table().intern(input_.slice(text_start, end - 2))};
    push_comment(std::move(c), for_next);
  }
  return {};
}

PResult<void> Lexer::skip_space(bool skip_comments) {
  for (;;) {
    {
      // A run of ASCII white space in one pass over the bytes.
      const std::string_view rest = input_.rest();
      const lexer::BlankRun run =
          lexer::ascii_blank_run(reinterpret_cast<const unsigned char*>(rest.data()), rest.size());
      if (run.line_break) state.had_line_break = true;
      input_.skip_known(static_cast<uint32_t>(run.size));
    }
    int b = input_.byte_at(0);
    if (b < 0) return {};
    if (b == '/') {
      if (!skip_comments) return {};
      int b1 = input_.byte_at(1);
      if (b1 == '/') {
        skip_line_comment(2);
        continue;
      }
      if (b1 == '*') {
        if (auto r = skip_block_comment(); !r) return r;
        continue;
      }
      return {};
    }
    if (b < 0x80) return {};
    char32_t c = *input_.cur();
    if (is_line_terminator(c)) {
      input_.bump();
      state.had_line_break = true;
      continue;
    }
    if (is_white_space(c)) {
      input_.bump();
      continue;
    }
    return {};
  }
}

// ---- The token loop ------------------------------------------------------------

namespace {
// Readers that end in an error leave a lexing-error token in the slot.
void put_error(Token& out, Error error) { out.put(tok::LexError{std::move(error)}); }

// Writes a reader's result (a token or the error it met) into the slot.
void put_result(Token& out, PResult<Token>&& result) {
  if (result) {
    out = std::move(*result);
  } else {
    put_error(out, std::move(result.error()));
  }
}
}  // namespace

void Lexer::put_number(Token& out, PResult<std::variant<NumberLit, BigIntLit>>&& number) {
  if (!number) return put_error(out, std::move(number.error()));
  if (auto* f = std::get_if<NumberLit>(&*number)) {
    out.put(tok::Num{f->value, std::move(f->raw)});
    return;
  }
  auto& big = std::get<BigIntLit>(*number);
  out.put(tok::BigInt{std::move(big.value), std::move(big.raw)});
}

std::optional<TokenAndSpan> Lexer::next() {
  std::optional<TokenAndSpan> out(std::in_place, Token(tok::Semi{}), false, SourceSpan());
  if (!next_into(*out)) out.reset();
  return out;
}

void Lexer::resume_inside_last_token(BytePosition pos, const Token& prev) {
  input_.reset_to(pos);
  state.prev_kind = prev.kind();
  state.prev_token_class = TokenClass::of(prev);
  state.expr_allowed = state.prev_token_class->precedes_expr();
  state.prev_end = pos;
}

// Every path but the common one. The token's start is left in
// `state.start`: space, comments and skipped marker lines move it past where
// the reading began.
[[gnu::noinline]] bool Lexer::read_general_into(TokenAndSpan& out) {
  out.token.clear();
  const bool in_template = state.brackets.top() == OpenBrackets::Template;
  // A slot that owned its payload is free now: the common path reads on.
  if (!unusual_start_ && !in_template) return read_common_into(out);
  state.start = cur_pos();
  if (unusual_start_) {
    if (state.regex_request) {
      put_result(out.token, read_regex_literal(*state.regex_request));
      return finish_token(out);
    }
    if (state.at_first_token) {
      if (input_.byte_at(0) == '#' && input_.byte_at(1) == '!') {
        input_.bump_bytes(2);
        size_t n = find_line_terminator(input_.rest());
        std::string_view text = input_.rest().substr(0, n);
        input_.bump_bytes(static_cast<uint32_t>(n));
        out.token.put(tok::Shebang{str_table().intern(text)});
        return finish_token(out);
      }
      state.had_line_break = true;
      state.at_first_token = false;
      refresh_unusual_start();
    } else {
      state.had_line_break = false;
    }
    if (jsx_) {
      if (!read_next_token_jsx(out.token)) return false;
      return finish_token(out);
    }
  } else {
    state.had_line_break = false;
  }

  if (in_template) {
    // Inside a template's text white space belongs to the text.
    if (input_.at_end()) [[unlikely]] {
      deliver_comments();
      return false;
    }
    read_template_token_into(out.token, state.brackets.template_start());
    return finish_token(out);
  }
  return read_after_blanks_into(out, cur_pos());
}

[[gnu::noinline]] bool Lexer::read_after_blanks_into(TokenAndSpan& out, BytePosition space_start) {
  out.token.set_kind(TokenKind::Semi);
  // A token-level error met in a comment starts where the space did.
  state.start = space_start;
  if (!skip_space_before_token(out.token)) return finish_token(out);
  if (input_.at_end()) [[unlikely]] {
    deliver_comments();
    return false;
  }
  // A skipped marker or HTML-like comment line is not part of the token
  // (`read_token` moves `state.start`).
  if (!read_token_here(out.token)) return false;
  return finish_token(out);
}

[[gnu::always_inline]] inline bool Lexer::finish_token(TokenAndSpan& out) {
  const BytePosition start = state.start;
  if (comment_buffer_ && comment_buffer_->has_pending_leading()) {
    for (auto& c : comment_buffer_->take_pending_leading()) {
      comment_buffer_->push(BufferedComment{std::move(c), start, BufferedCommentKind::Leading});
    }
  }
  if (jsx_) [[unlikely]] {
    state.update(start, out.token);
    state.prev_had_line_break = state.had_line_break;
  }
  state.prev_kind = out.token.kind();
  const BytePosition end = cur_pos();
  state.prev_end = end;
  out.had_line_break = state.had_line_break;
  // A token ends where its reading stopped, never before its start: the
  // span is written as it is, without the ordering of its ends.
  if (end < start) [[unlikely]] {
    out.span = SourceSpan(start, end);
  } else {
    out.span.lo = start;
    out.span.hi = end;
    out.span.ctxt = kuv_common::HygieneContext();
  }
  return true;
}

// Skips the space and comments before a token and moves `state.start` past
// them; false when that met an error, which is left in `out` as the token.
[[gnu::always_inline]] inline bool Lexer::skip_space_before_token(Token& out) {
  // Half the tokens follow the previous one directly, and most others follow
  // a run of ASCII white space, which is passed over here; only a comment or
  // a non-ASCII character calls the skipper.
  const std::string_view rest = input_.rest();
  const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
  const size_t size = rest.size();
  if (size == 0) return true;
  const lexer::BlankRun run = lexer::ascii_blank_run(p, size);
  const size_t n = run.size;
  if (run.line_break) state.had_line_break = true;
  input_.skip_known(static_cast<uint32_t>(n));
  const unsigned char b = n < size ? p[n] : 0;
  const bool comment = b == '/' && n + 1 < size && (p[n + 1] == '/' || p[n + 1] == '*');
  if (comment || b >= 0x80) [[unlikely]] {
    // A token-level error met in a comment starts where the space did.
    if (auto r = skip_space(true); !r) {
      put_error(out, std::move(r.error()));
      return false;
    }
  }
  state.start = cur_pos();
  return true;
}

// The token under the jsx option, after the regular-expression
// request and the first token: the token contexts decide between JSX text,
// tag names and attribute values, template text and ordinary tokens.
bool Lexer::read_next_token_jsx(Token& out) {
  const TokenContext* cur_ctx = state.context.current();
  if (!cur_ctx || !cur_ctx->preserve_space()) {
    if (!skip_space_before_token(out)) return true;
  }

  if (input_.at_end()) [[unlikely]] {
    deliver_comments();
    return false;
  }

  if (!ctx_.in_property_name && !ctx_.in_type) {
    if (cur_ctx && cur_ctx->kind == TokenContext::JSXExpr) {
      // A skipped marker line before an ordinary token is not part of it
      // (the reader moves `state.start`).
      put_result(out, read_jsx_token());
      return true;
    }
    if (cur_ctx && (cur_ctx->kind == TokenContext::JSXOpeningTag ||
                    cur_ctx->kind == TokenContext::JSXClosingTag)) {
      char32_t c = *cur();
      if (is_ident_start(c)) {
        put_result(out, read_jsx_word());
        return true;
      }
      if (c == '>') {
        bump();
        out.set_kind(TokenKind::JSXTagEnd);
        return true;
      }
      if (cur_ctx->kind == TokenContext::JSXOpeningTag && (c == '"' || c == '\'')) {
        put_result(out, read_jsx_str(c));
        return true;
      }
    }
    if (input_.byte_at(0) == '<' && state.expr_allowed && input_.byte_at(1) != '!') {
      const bool lb = state.had_line_break;
      const BytePosition lt = cur_pos();
      bump();
      if (lb && is_str("<<<<<< ")) {
        if (auto r = skip_merge_conflict_marker(lt, 6); !r) {
          put_error(out, std::move(r.error()));
          return true;
        }
        state.start = cur_pos();
        return read_token_here(out);
      }
      out.set_kind(TokenKind::JSXTagStart);
      return true;
    }
  }

  if (cur_ctx && cur_ctx->kind == TokenContext::Tpl) {
    read_template_token_into(out, cur_ctx->tpl_start);
    return true;
  }
  return read_token_here(out);
}

// ---- Token dispatch -------------------------------------------------------------

bool Lexer::read_token(Token& out) { return read_token_here(out); }

[[gnu::always_inline]] inline bool Lexer::read_token_here(Token& out) {
  // Merge-conflict markers and HTML-like comments skip a line and then read
  // the token after it; a loop rather than recursion keeps the stack flat
  // however many such lines follow one another.
  for (;;) {
    const int b = input_.byte_at(0);
    if (b < 0) return false;
    switch (b) {
      case '(':
        input_.skip_known(1);
        state.brackets.push(state.prev_is_head_keyword() ? OpenBrackets::HeadParen
                                                         : OpenBrackets::Paren);
        out.set_kind(TokenKind::LParen);
        return true;
      case ')':
        input_.skip_known(1);
        state.brackets.pop();
        out.set_kind(TokenKind::RParen);
        return true;
      case '[':
        input_.skip_known(1);
        out.set_kind(TokenKind::LBracket);
        return true;
      case ']':
        input_.skip_known(1);
        out.set_kind(TokenKind::RBracket);
        return true;
      case '{':
        input_.skip_known(1);
        state.brackets.push(OpenBrackets::Brace);
        out.set_kind(TokenKind::LBrace);
        return true;
      case '}':
        input_.skip_known(1);
        state.brackets.pop();
        out.set_kind(TokenKind::RBrace);
        return true;
      case ';':
        input_.skip_known(1);
        out.set_kind(TokenKind::Semi);
        return true;
      case ',':
        input_.skip_known(1);
        out.set_kind(TokenKind::Comma);
        return true;
      case '@':
        input_.skip_known(1);
        out.set_kind(TokenKind::At);
        return true;
      case '`':
        // Opens a template: the closing one is read with the template's text.
        state.brackets.push_template(cur_pos());
        input_.skip_known(1);
        out.set_kind(TokenKind::BackQuote);
        return true;
      case '~':
        input_.skip_known(1);
        out.set_kind(TokenKind::Tilde);
        return true;
      case '#':
        input_.skip_known(1);
        out.set_kind(TokenKind::Hash);
        return true;
      case '!':
      case '=':
        read_token_eq_bang(out, static_cast<char>(b));
        break;
      case '"':
      case '\'':
        read_str_lit(out);
        return true;
      case '%':
      case '*':
        read_token_mul_mod(out, static_cast<char>(b));
        return true;
      case '&':
      case '|':
        read_token_logical(out, static_cast<char>(b));
        return true;
      case '+':
      case '-':
        read_token_plus_minus(out, static_cast<char>(b));
        break;
      case '.':
        read_token_dot(out);
        return true;
      case '/':
        read_slash(out);
        return true;
      case '0':
        put_result(out, read_token_zero());
        return true;
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        put_number(out, read_number(false));
        return true;
      case ':':
        read_token_colon(out);
        return true;
      case '<':
      case '>':
        if (typescript_ && ctx_.in_type) {
          // Inside a type they are single tokens, so that `>>` closes two
          // lists.
          input_.bump_bytes(1);
          out.put(tok::BinOp{b == '<' ? BinOpToken::Lt : BinOpToken::Gt});
          return true;
        }
        read_token_lt_gt(out);
        break;
      case '?':
        read_token_question_mark(out);
        return true;
      case 'a' ... 'z':
      case 'A' ... 'Z':
      case '_':
      case '$':
        // Words are the most common tokens: their own entries in the
        // dispatch, without a class lookup.
        read_plain_word(out);
        return true;
      case '^':
        input_.bump_bytes(1);
        if (input_.byte_at(0) == '=') {
          input_.bump_bytes(1);
          out.put(tok::AssignOp{AO::BitXorAssign});
        } else {
          out.put(tok::BinOp{BinOpToken::BitXor});
        }
        return true;
      default: {
        if (b == '\\') {
          read_word(out);
          return true;
        }
        char32_t c = *cur();
        if (is_ident_start(c)) {
          read_word(out);
          return true;
        }
        const BytePosition pos = cur_pos();
        bump();
        put_error(out, error_span(SourceSpan(pos, pos), SyntaxError::unexpected_char(c)));
        return true;
      }
    }
    if (restart_) {
      // The handler skipped a marker or an HTML-like comment line and wrote
      // nothing that owns anything; the slot is written again.
      restart_ = false;
      state.start = cur_pos();
      continue;
    }
    return true;
  }
}

[[gnu::always_inline]] inline void Lexer::read_plain_word(Token& out) {
  const std::string_view rest = input_.rest();
  const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
  const size_t n = lexer::ascii_word_run(p, rest.size());
  if (n < rest.size() && (p[n] >= 0x80 || p[n] == '\\')) [[unlikely]]
    return read_word(out);
  input_.skip_known(static_cast<uint32_t>(n));
  const Word word =
      words_->lookup_head(rest.substr(0, n), lexer::detail::head_at(p, n, rest.size()));
  state.prev_word_kind = word.kind();
  state.prev_word_keyword = word.as_keyword();
  if (word.is_keyword() && in_expr_paren()) [[unlikely]]
    return put_keyword_in_paren(out, word);
  out.put(word);
}

namespace {
// The operator of `len` bytes at `at`, or its compound assignment when `=`
// follows; the length of the token read.
[[gnu::always_inline]] inline size_t put_op_or_assign(Token& token, const unsigned char* at,
                                                      size_t avail, size_t len, BinOpToken op,
                                                      AO assign) {
  if (avail > len && at[len] == '=') {
    token.put(tok::AssignOp{assign});
    return len + 1;
  }
  token.put(tok::BinOp{op});
  return len;
}
}  // namespace

// The common path, which reads most tokens without a call: ASCII blanks, then
// a word already in the word table, a punctuator or operator of one to three
// bytes, a string literal without escapes or a short decimal integer (each in
// a function of its own, for its table lookup). Anything else (a comment,
// another string or number, a shift, a marker or HTML-like comment line, a
// new word, a keyword in expression parentheses, the end of the input) goes
// on in
// `read_after_blanks_into`, which reads it from the same place; the unusual
// starts go to `read_general_into` before anything is read. Nothing here
// skips a comment, so no leading comment waits for this token: comments are
// left pending only within the call that skipped them, or at the end of the
// input, which this path leaves to the others.
bool Lexer::next_into(TokenAndSpan& out) {
  if (unusual_start_ || out.token.owns_payload() || state.brackets.top() == OpenBrackets::Template)
      [[unlikely]]
    return read_general_into(out);
  return read_common_into(out);
}

[[gnu::always_inline]] inline bool Lexer::read_common_into(TokenAndSpan& out) {
  Token& token = out.token;
  const BytePosition space_start = input_.cur_pos();
  const std::string_view rest = input_.rest();
  const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
  const size_t size = rest.size();
  const lexer::BlankRun run = lexer::ascii_blank_run(p, size);
  const size_t n = run.size;
  state.had_line_break = run.line_break;
  input_.skip_known(static_cast<uint32_t>(n));
  if (n == size) [[unlikely]]
    return read_after_blanks_into(out, space_start);

  const unsigned char* at = p + n;
  const size_t avail = size - n;
  size_t len = 1;
  switch (at[0]) {
    case '(':
    case '{': {
      // A bracket past the inline levels is kept by the other path.
      if (!state.brackets.push_stays_inline()) [[unlikely]]
        return read_after_blanks_into(out, space_start);
      const bool paren = at[0] == '(';
      state.brackets.push(!paren                         ? OpenBrackets::Brace
                          : state.prev_is_head_keyword() ? OpenBrackets::HeadParen
                                                         : OpenBrackets::Paren);
      token.set_kind(paren ? TokenKind::LParen : TokenKind::LBrace);
      break;
    }
    case ')':
    case '}':
      state.brackets.pop();
      token.set_kind(at[0] == ')' ? TokenKind::RParen : TokenKind::RBrace);
      break;
    case '[':
      token.set_kind(TokenKind::LBracket);
      break;
    case ']':
      token.set_kind(TokenKind::RBracket);
      break;
    case ';':
      token.set_kind(TokenKind::Semi);
      break;
    case ',':
      token.set_kind(TokenKind::Comma);
      break;
    case '.':
      // `.5` is a number.
      if (avail > 1 && at[1] >= '0' && at[1] <= '9')
        return read_after_blanks_into(out, space_start);
      if (avail > 2 && at[1] == '.' && at[2] == '.') {
        len = 3;
        token.set_kind(TokenKind::DotDotDot);
      } else {
        token.set_kind(TokenKind::Dot);
      }
      break;
    case ':':
      if (avail > 1 && at[1] == ':') return read_after_blanks_into(out, space_start);
      token.set_kind(TokenKind::Colon);
      break;
    case '=':
      if (avail > 1 && at[1] == '>') {
        len = 2;
        token.set_kind(TokenKind::Arrow);
      } else if (avail > 1 && at[1] == '=') {
        if (avail > 2 && at[2] == '=') {
          // A marker line of `=` is the other path's.
          if (state.had_line_break) return read_after_blanks_into(out, space_start);
          len = 3;
          token.put(tok::BinOp{BinOpToken::EqEqEq});
        } else {
          len = 2;
          token.put(tok::BinOp{BinOpToken::EqEq});
        }
      } else {
        token.put(tok::AssignOp{AO::Assign});
      }
      break;
    case '?':
      if (avail > 1 && at[1] == '?') {
        len =
            put_op_or_assign(token, at, avail, 2, BinOpToken::NullishCoalescing, AO::NullishAssign);
      } else {
        token.set_kind(TokenKind::QuestionMark);
      }
      break;
    case '%':
    case '^': {
      const bool mod = at[0] == '%';
      len = put_op_or_assign(token, at, avail, 1, mod ? BinOpToken::Mod : BinOpToken::BitXor,
                             mod ? AO::ModAssign : AO::BitXorAssign);
      break;
    }
    case '!':
      if (avail > 1 && at[1] == '=') {
        const bool strict = avail > 2 && at[2] == '=';
        len = strict ? 3 : 2;
        token.put(tok::BinOp{strict ? BinOpToken::NotEqEq : BinOpToken::NotEq});
      } else {
        token.set_kind(TokenKind::Bang);
      }
      break;
    case '+':
    case '-': {
      const bool plus = at[0] == '+';
      const unsigned char next = avail > 1 ? at[1] : 0;
      if (next == at[0]) {
        // `-->` after a line break is a comment line.
        if (!plus && state.had_line_break && avail > 2 && at[2] == '>')
          return read_after_blanks_into(out, space_start);
        len = 2;
        token.set_kind(plus ? TokenKind::PlusPlus : TokenKind::MinusMinus);
      } else {
        len = put_op_or_assign(token, at, avail, 1, plus ? BinOpToken::Add : BinOpToken::Sub,
                               plus ? AO::AddAssign : AO::SubAssign);
      }
      break;
    }
    case '*': {
      const bool exp = avail > 1 && at[1] == '*';
      len = put_op_or_assign(token, at, avail, exp ? 2 : 1, exp ? BinOpToken::Exp : BinOpToken::Mul,
                             exp ? AO::ExpAssign : AO::MulAssign);
      break;
    }
    case '&':
    case '|': {
      const bool is_and = at[0] == '&';
      if (avail > 1 && at[1] == at[0]) {
        // A marker line of `|` is the other path's.
        if (!is_and && state.had_line_break && !(avail > 2 && at[2] == '='))
          return read_after_blanks_into(out, space_start);
        len = put_op_or_assign(token, at, avail, 2,
                               is_and ? BinOpToken::LogicalAnd : BinOpToken::LogicalOr,
                               is_and ? AO::AndAssign : AO::OrAssign);
      } else {
        len = put_op_or_assign(token, at, avail, 1, is_and ? BinOpToken::BitAnd : BinOpToken::BitOr,
                               is_and ? AO::BitAndAssign : AO::BitOrAssign);
      }
      break;
    }
    case '<':
    case '>': {
      const bool lt = at[0] == '<';
      if (typescript_ && ctx_.in_type) {
        // Inside a type they are single tokens, so that `>>` closes two lists.
        token.put(tok::BinOp{lt ? BinOpToken::Lt : BinOpToken::Gt});
        break;
      }
      const unsigned char next = avail > 1 ? at[1] : 0;
      // Shifts, their markers and `<!--` are the other path's.
      if (next == at[0] || (lt && next == '!')) return read_after_blanks_into(out, space_start);
      if (next == '=') {
        len = 2;
        token.put(tok::BinOp{lt ? BinOpToken::LtEq : BinOpToken::GtEq});
      } else {
        token.put(tok::BinOp{lt ? BinOpToken::Lt : BinOpToken::Gt});
      }
      break;
    }
    case '/':
      // A comment is skipped on the other path.
      if (avail > 1 && (at[1] == '/' || at[1] == '*'))
        return read_after_blanks_into(out, space_start);
      len = put_op_or_assign(token, at, avail, 1, BinOpToken::Div, AO::DivAssign);
      break;
    case '"':
    case '\'':
      // Its own function, so that the table lookup's call does not make
      // every token here pay for a stack frame.
      return read_plain_str_into(out, space_start, at, avail);
    case '0' ... '9':
      return read_plain_number_into(out, space_start);
    case 'a' ... 'z':
    case 'A' ... 'Z':
    case '_':
    case '$':
      return read_known_word_into(out, space_start, at, avail);
    default:
      return read_after_blanks_into(out, space_start);
  }
  return finish_common_token(out, len);
}

[[gnu::always_inline]] inline bool Lexer::finish_common_token(TokenAndSpan& out, size_t len) {
  const BytePosition start = input_.cur_pos();
  input_.skip_known(static_cast<uint32_t>(len));
  const BytePosition end = input_.cur_pos();
  // `state.start` is left as it is: only the other paths read it, and each
  // sets it first.
  state.prev_kind = out.token.kind();
  state.prev_end = end;
  out.had_line_break = state.had_line_break;
  out.span.lo = start;
  out.span.hi = end;
  out.span.ctxt = kuv_common::HygieneContext();
  return true;
}

// A word on the common path, at its first byte after the blanks: a word of
// ASCII word bytes already in the word table. Its own function, so that the
// registers its lookup needs are saved by the words only, not by every
// token of the common path.
[[gnu::noinline]] bool Lexer::read_known_word_into(TokenAndSpan& out, BytePosition space_start,
                                                   const unsigned char* at, size_t avail) {
  const size_t len = lexer::ascii_word_run(at, avail);
  if (len < avail && (at[len] >= 0x80 || at[len] == '\\')) [[unlikely]]
    return read_after_blanks_into(out, space_start);
  const uint64_t head = lexer::detail::head_at(at, len, avail);
  const uint64_t packed =
      words_->find_head(std::string_view(reinterpret_cast<const char*>(at), len), head);
  // A new word is entered, and a keyword in expression parentheses looks at
  // what follows, on the other path.
  if (packed == 0 || (Word::kind_of_packed(packed) == Word::Kind::Keyword &&
                      state.brackets.top() == OpenBrackets::Paren)) [[unlikely]]
    return read_after_blanks_into(out, space_start);
  const Word word = Word::unpack(packed);
  state.prev_word_kind = word.kind();
  state.prev_word_keyword = word.as_keyword();
  out.token.put(word);
  return finish_common_token(out, len);
}

// A string literal on the common path, at its quote after the blanks: one
// plain run between its quotes is read here, and a literal with an escape, a
// line break or no closing quote on the other path.
[[gnu::noinline]] bool Lexer::read_plain_str_into(TokenAndSpan& out, BytePosition space_start,
                                                  const unsigned char* at, size_t avail) {
  const size_t run = lexer::plain_string_run(at + 1, avail - 1, at[0]);
  if (run + 1 >= avail || at[run + 1] != at[0]) return read_after_blanks_into(out, space_start);
  const size_t len = run + 2;
  put_plain_str_lit(out.token, std::string_view(reinterpret_cast<const char*>(at), len),
                    lexer::detail::head_at(at, len, avail));
  return finish_common_token(out, len);
}

[[gnu::noinline]] bool Lexer::read_plain_number_into(TokenAndSpan& out, BytePosition space_start) {
  const std::string_view rest = input_.rest();
  const auto* at = reinterpret_cast<const unsigned char*>(rest.data());
  const size_t avail = rest.size();
  constexpr size_t kMaxDigits = 8;
  size_t len = 0;
  uint64_t value = 0;
  while (len < avail && len <= kMaxDigits && static_cast<unsigned>(at[len] - '0') < 10) {
    value = value * 10 + (at[len] - '0');
    ++len;
  }
  // A leading zero (a legacy form), a longer literal, or one that goes on
  // (`.`, an exponent, a suffix, a separator, a word right after it) is the
  // other path's.
  if (len > kMaxDigits || (at[0] == '0' && len > 1))
    return read_after_blanks_into(out, space_start);
  if (len < avail) {
    const unsigned char next = at[len];
    if (lexer::scan_detail::kWordByte[next] || next == '.' || next == '\\' || next >= 0x80)
      return read_after_blanks_into(out, space_start);
  }
  const std::string_view text(rest.data(), len);
  out.token.put(tok::Num{static_cast<double>(value), text});
  return finish_common_token(out, len);
}

void Lexer::read_token_eq_bang(Token& out, char c) {
  const BytePosition start = cur_pos();
  input_.bump_bytes(1);
  if (c == '!') {
    if (input_.byte_at(0) == '=') {
      input_.bump_bytes(1);
      if (input_.byte_at(0) == '=') {
        input_.bump_bytes(1);
        return out.put(tok::BinOp{BinOpToken::NotEqEq});
      }
      return out.put(tok::BinOp{BinOpToken::NotEq});
    }
    return out.set_kind(TokenKind::Bang);
  }
  if (input_.byte_at(0) == '>') {
    input_.bump_bytes(1);
    return out.set_kind(TokenKind::Arrow);
  }
  if (input_.byte_at(0) == '=') {
    input_.bump_bytes(1);
    if (input_.byte_at(0) == '=') {
      input_.bump_bytes(1);
      if (state.had_line_break && is_str("====")) {
        if (auto r = skip_merge_conflict_marker(start, 4); !r)
          return put_error(out, std::move(r.error()));
        restart_ = true;  // the caller reads on
        return;
      }
      return out.put(tok::BinOp{BinOpToken::EqEqEq});
    }
    return out.put(tok::BinOp{BinOpToken::EqEq});
  }
  out.put(tok::AssignOp{AO::Assign});
}

PResult<void> Lexer::skip_merge_conflict_marker(BytePosition marker_start, uint32_t skip) {
  emit_error_span(SourceSpan(marker_start, marker_start + 7), SyntaxError::TS1185);
  skip_line_comment(skip);
  return skip_space(true);
}

void Lexer::read_token_plus_minus(Token& out, char c) {
  const BytePosition start = cur_pos();
  input_.bump_bytes(1);
  if (input_.byte_at(0) == c) {
    input_.bump_bytes(1);
    if (c == '-' && state.had_line_break && input_.byte_at(0) == '>') {
      // `-->` at the start of a line: an HTML-like closing comment.
      input_.bump_bytes(1);
      emit_module_mode_error(start, SyntaxError::LegacyCommentInModule);
      skip_line_comment(0);
      if (auto r = skip_space(true); !r) return put_error(out, std::move(r.error()));
      restart_ = true;
      return;
    }
    return out.set_kind(c == '+' ? TokenKind::PlusPlus : TokenKind::MinusMinus);
  }
  if (input_.byte_at(0) == '=') {
    input_.bump_bytes(1);
    return out.put(tok::AssignOp{c == '+' ? AO::AddAssign : AO::SubAssign});
  }
  out.put(tok::BinOp{c == '+' ? BinOpToken::Add : BinOpToken::Sub});
}

void Lexer::read_token_mul_mod(Token& out, char c) {
  input_.bump_bytes(1);
  if (c == '%') {
    if (input_.byte_at(0) == '=') {
      input_.bump_bytes(1);
      return out.put(tok::AssignOp{AO::ModAssign});
    }
    return out.put(tok::BinOp{BinOpToken::Mod});
  }
  bool exp = false;
  if (input_.byte_at(0) == '*') {
    input_.bump_bytes(1);
    exp = true;
  }
  if (input_.byte_at(0) == '=') {
    input_.bump_bytes(1);
    return out.put(tok::AssignOp{exp ? AO::ExpAssign : AO::MulAssign});
  }
  out.put(tok::BinOp{exp ? BinOpToken::Exp : BinOpToken::Mul});
}

void Lexer::read_token_logical(Token& out, char c) {
  const BytePosition start = cur_pos();
  const bool is_and = c == '&';
  input_.bump_bytes(1);
  if (input_.byte_at(0) == '=') {
    input_.bump_bytes(1);
    return out.put(tok::AssignOp{is_and ? AO::BitAndAssign : AO::BitOrAssign});
  }
  if (input_.byte_at(0) == c) {
    input_.bump_bytes(1);
    if (input_.byte_at(0) == '=') {
      input_.bump_bytes(1);
      return out.put(tok::AssignOp{is_and ? AO::AndAssign : AO::OrAssign});
    }
    if (!is_and && state.had_line_break && is_str("||||| ")) {
      const SourceSpan marker(start, start + 7);
      if (auto r = skip_merge_conflict_marker(start, 5); !r)
        return put_error(out, std::move(r.error()));
      return put_error(out, error_span(marker, SyntaxError::TS1185));
    }
    return out.put(tok::BinOp{is_and ? BinOpToken::LogicalAnd : BinOpToken::LogicalOr});
  }
  out.put(tok::BinOp{is_and ? BinOpToken::BitAnd : BinOpToken::BitOr});
}

void Lexer::read_token_dot(Token& out) {
  int b1 = input_.byte_at(1);
  if (b1 >= '0' && b1 <= '9') return put_number(out, read_number(true));
  input_.bump_bytes(1);
  if (input_.byte_at(0) == '.' && input_.byte_at(1) == '.') {
    input_.bump_bytes(2);
    return out.set_kind(TokenKind::DotDotDot);
  }
  out.set_kind(TokenKind::Dot);
}

void Lexer::read_slash(Token& out) {
  input_.bump_bytes(1);
  if (input_.byte_at(0) == '=') {
    input_.bump_bytes(1);
    return out.put(tok::AssignOp{AO::DivAssign});
  }
  out.put(tok::BinOp{BinOpToken::Div});
}

void Lexer::read_token_colon(Token& out) {
  input_.bump_bytes(1);
  if (syntax_.function_bind() && input_.byte_at(0) == ':') {
    input_.bump_bytes(1);
    return out.set_kind(TokenKind::ColonColon);
  }
  out.set_kind(TokenKind::Colon);
}

void Lexer::read_token_question_mark(Token& out) {
  if (input_.byte_at(1) == '?') {
    input_.bump_bytes(2);
    if (input_.byte_at(0) == '=') {
      input_.bump_bytes(1);
      return out.put(tok::AssignOp{AO::NullishAssign});
    }
    return out.put(tok::BinOp{BinOpToken::NullishCoalescing});
  }
  input_.bump_bytes(1);
  out.set_kind(TokenKind::QuestionMark);
}

void Lexer::read_token_lt_gt(Token& out) {
  const bool lb = state.had_line_break;
  const BytePosition start = cur_pos();
  const int c = input_.byte_at(0);
  input_.bump_bytes(1);
  if (c == '<' && is_str("!--")) {
    // `<!--`: an HTML-like opening comment runs to the end of the line.
    skip_line_comment(3);
    if (auto r = skip_space(true); !r) return put_error(out, std::move(r.error()));
    emit_module_mode_error(start, SyntaxError::LegacyCommentInModule);
    restart_ = true;
    return;
  }
  bool shift = false, zero_fill = false;
  if (input_.byte_at(0) == c) {
    input_.bump_bytes(1);
    shift = true;
    if (c == '>' && input_.byte_at(0) == '>') {
      input_.bump_bytes(1);
      zero_fill = true;
    }
  }
  if (input_.byte_at(0) == '=') {
    input_.bump_bytes(1);
    if (!shift) {
      out.put(tok::BinOp{c == '<' ? BinOpToken::LtEq : BinOpToken::GtEq});
    } else if (c == '<') {
      out.put(tok::AssignOp{AO::LShiftAssign});
    } else {
      out.put(tok::AssignOp{zero_fill ? AO::ZeroFillRShiftAssign : AO::RShiftAssign});
    }
  } else if (!shift) {
    out.put(tok::BinOp{c == '<' ? BinOpToken::Lt : BinOpToken::Gt});
  } else if (c == '<') {
    out.put(tok::BinOp{BinOpToken::LShift});
  } else {
    out.put(tok::BinOp{zero_fill ? BinOpToken::ZeroFillRShift : BinOpToken::RShift});
  }
  if (lb && shift && ((c == '<' && is_str("<<<<< ")) || (zero_fill && is_str(">>>> ")))) {
    if (auto r = skip_merge_conflict_marker(start, 5); !r)
      return put_error(out, std::move(r.error()));
    restart_ = true;
  }
}

}  // namespace kuv_parser
