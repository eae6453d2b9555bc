#include "kuv_parser/parser/input.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kuv_common/failure.hpp"

namespace kuv_parser {

Buffer::Buffer(Lexer lexer)
    : lexer_(std::move(lexer)), prev_span_(lexer_.start_pos(), lexer_.start_pos()) {}

void Buffer::bump_inner() {
  if (has_cur_) prev_span_ = cur_.span;
  has_cur_ = fill_cur();
}

bool Buffer::take_peeked() {
  swap_slots();
  has_next_ = false;
  return true;
}

void Buffer::swap_slots() {
  alignas(TokenAndSpan) unsigned char tmp[sizeof(TokenAndSpan)];
  std::memcpy(tmp, static_cast<void*>(&cur_), sizeof(TokenAndSpan));
  std::memcpy(static_cast<void*>(&cur_), static_cast<void*>(&next_), sizeof(TokenAndSpan));
  std::memcpy(static_cast<void*>(&next_), tmp, sizeof(TokenAndSpan));
}

void Buffer::fail_unexamined() {
  // Grammars consume only a token they have examined; getting here is a bug
  // in the grammar, never a property of the input.
  kuv_common::internal_failure(
      "Current token is `None`. Parser should not call bump() without knowing current token");
}

const Token* Buffer::peek() {
  // At the end of the input nothing follows.
  if (!cur()) return nullptr;
  if (!has_next_) has_next_ = lexer_.next_into(next_);
  return has_next_ ? &next_.token : nullptr;
}

bool Buffer::has_linebreak_between_cur_and_peeked() {
  if (!peek()) return true;
  return next_.had_line_break;
}

std::string Buffer::dump_cur() {
  const TokenAndSpan* t = cur();
  if (!t) return "<eof>";
  // A lexing error tells its place in this source, not in the registry.
  if (const auto* lexed = t->token.get_if<tok::LexError>()) {
    const SourceInput& input = lexer_.input();
    return "<lexing error: " + lexed->error.debug_in(input.text(), input.start_pos()) + ">";
  }
  return t->token.debug_text();
}

SourceSpan Buffer::cur_span() {
  const TokenAndSpan* t = cur();
  return t ? t->span : prev_span_;
}

bool Buffer::split_shift_left() {
  TokenAndSpan* t = cur_mut();
  // A peeked token has moved the lexer past whatever follows the `<<`.
  if (t == nullptr || has_next_ || !t->token.is_bin_op(BinOpToken::LShift)) return false;
  const BytePosition second = t->span.lo + 1;
  t->token = Token::bin(BinOpToken::Lt);
  t->span = SourceSpan(t->span.lo, second);
  lexer_.resume_inside_last_token(second, t->token);
  return true;
}

void Buffer::store(Token token) {
  cur_ = TokenAndSpan{std::move(token), false, prev_span_};
  has_cur_ = true;
}

}  // namespace kuv_parser
