// The parser's token buffer: the current token, filled on demand, one token
// of lookahead, and the span of the last consumed token. The lexer sits
// inside it and runs only when a token is actually needed. The two tokens
// live in two fixed slots that the lexer writes in place; consuming the
// current token when one was peeked swaps the slots' bytes, so a token
// is never moved through a wrapper on its way from the lexer to the grammar.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "kuv_common/span.hpp"
#include "kuv_parser/context.hpp"
#include "kuv_parser/lexer/lexer.hpp"
#include "kuv_parser/token.hpp"

namespace kuv_parser {

// The parser's token source. The lexer is its only implementation and is
// called directly.
using Tokens = Lexer;

class Buffer {
 public:
  explicit Buffer(Lexer lexer);

  Lexer& iter() { return lexer_; }
  const Lexer& iter() const { return lexer_; }

  // Moves the current token out (its span becomes the previous span) and
  // makes the peeked token, or else the lexer's next token, current.
  void bump_inner();

  // The current token; null at the end of the input. The grammars ask for it
  // several times a token: the test for a token already read is inline, and
  // reading one is a call that goes straight on to the lexer.
  const TokenAndSpan* cur() { return cur_mut(); }
  const Token* cur_token() {
    const TokenAndSpan* t = cur();
    return t ? &t->token : nullptr;
  }
  TokenAndSpan* cur_mut() {
    if (!has_cur_) has_cur_ = fill_cur();
    return has_cur_ ? &cur_ : nullptr;
  }

  // Consumes the current token, which the caller has examined. There must be
  // one: consuming at the end of the input is a grammar bug. Inline: a caller
  // that keeps only the span or the payload does not pay for the whole
  // token's move.
  TokenAndSpan bump() {
    TokenAndSpan token = std::move(examined_cur());
    has_cur_ = false;
    prev_span_ = token.span;
    return token;
  }
  // Consumes the current token, which the caller has examined, without
  // handing it out: most consumers only needed to look at it, and moving a
  // token out costs more than dropping it.
  void advance() {
    prev_span_ = examined_cur().span;
    has_cur_ = false;
  }

  // The token after the current one; null at the end of the input. Reading
  // it moves the lexer past it at once.
  const Token* peek();
  bool has_linebreak_between_cur_and_peeked();
  bool had_line_break_before_cur() {
    const TokenAndSpan* t = cur();
    return t && t->had_line_break;
  }

  // The found text of `Expected` and `Unexpected`: "<eof>" at the end of the
  // input, else the current token's debug text.
  std::string dump_cur();

  // Start of the current token, or the end of the last consumed one at the
  // end of the input.
  BytePosition cur_pos() {
    const TokenAndSpan* t = cur();
    return t ? t->span.lo : prev_span_.hi;
  }
  BytePosition last_pos() const { return prev_span_.hi; }
  SourceSpan cur_span();
  SourceSpan prev_span() const { return prev_span_; }
  // A node's span: from `start` to the end of the last consumed token.
  SourceSpan span(BytePosition start) const { return SourceSpan(start, last_pos()); }

  // Overwrites the current token (its span is the previous token's span, no
  // line break before it); used to insert a token the source left out.
  void store(Token token);

  // Forgets the current and the peeked token without consuming them: the
  // previous span stays, and the next `cur()` asks the lexer again. Used to
  // re-read a `/` or `/=` as a regular-expression literal (the lexer goes
  // back to the requested position itself).
  void drop_cur() {
    has_cur_ = false;
    has_next_ = false;
  }

  // When the current token is `<<` and nothing after it has been peeked:
  // makes its first `<` the current token and has the lexer read on from the
  // second, so that a type-argument list can open there (`f<<T>(x: T) =>
  // T>(g)`). Returns whether it split.
  bool split_shift_left();

  // Whether a token is waiting in the lookahead slot.
  bool has_peeked() const { return has_next_; }

  // What a speculative attempt saves of the buffer to go back to: the
  // lexer's mark, the previous span and the tokens waiting in the slots.
  struct Mark {
    Lexer::Mark lexer;
    SourceSpan prev_span;
    TokenAndSpan cur{Token(tok::Semi{}), false, {}};
    TokenAndSpan next{Token(tok::Semi{}), false, {}};
    bool has_cur = false;
    bool has_next = false;
  };
  void save(Mark& mark) const {
    lexer_.save(mark.lexer);
    mark.prev_span = prev_span_;
    mark.has_cur = has_cur_;
    mark.has_next = has_next_;
    if (has_cur_) mark.cur = cur_;
    if (has_next_) mark.next = next_;
  }
  // Puts the buffer back as `mark` saved it; the mark's tokens move out.
  void restore(Mark& mark) {
    lexer_.restore(mark.lexer);
    prev_span_ = mark.prev_span;
    has_cur_ = mark.has_cur;
    has_next_ = mark.has_next;
    if (has_cur_) cur_ = std::move(mark.cur);
    if (has_next_) next_ = std::move(mark.next);
  }

  Syntax syntax() const { return lexer_.syntax(); }
  kuv_ast::EsVersion target() const { return lexer_.target(); }

 private:
  // The current token, which a consumer must have examined (it is filled on
  // demand like every other access to it).
  TokenAndSpan& examined_cur() {
    if (!has_cur_) bump_inner();
    if (!has_cur_) [[unlikely]]
      fail_unexamined();
    return cur_;
  }
  // Makes the peeked token, or else the lexer's next token, the current one
  // (there is none): answers whether there is one now. The previous span
  // stays.
  bool fill_cur() {
    if (has_next_) [[unlikely]]
      return take_peeked();
    return lexer_.next_into(cur_);
  }
  bool take_peeked();
  // Makes the peeked token current: the slots trade their bytes, which a
  // token allows (see `Token`), so nothing is released or copied by type.
  void swap_slots();
  [[noreturn]] static void fail_unexamined();

  Lexer lexer_;
  SourceSpan prev_span_;
  // The current token when `has_cur_`, the peeked one when `has_next_`; a
  // slot that holds neither keeps its last token until the lexer overwrites
  // it.
  TokenAndSpan cur_{Token(tok::Semi{}), false, {}};
  TokenAndSpan next_{Token(tok::Semi{}), false, {}};
  bool has_cur_ = false;
  bool has_next_ = false;
};

}  // namespace kuv_parser
