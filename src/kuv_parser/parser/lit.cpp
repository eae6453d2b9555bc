// Literal tokens (string, number, big integer, `null`, `true`, `false`) into
// literal nodes. Payloads are moved out of the token, never copied.
#include <cstdio>
#include <cstdlib>

#include "kuv_common/failure.hpp"
#include "kuv_parser/parser/parser.hpp"

namespace kuv_parser {

PResult<kuv_ast::Lit> Parser::parse_lit() {
  auto token = cur_required();
  if (!token) return std::unexpected(std::move(token.error()));
  const BytePosition start = cur_pos();

  // Callers test the token first; anything else is a grammar bug.
  const Token& cur = **token;
  bool is_literal = cur.is(TokenKind::Str) || cur.is(TokenKind::Num) || cur.is(TokenKind::BigInt);
  if (const Word* word = cur.word()) {
    is_literal = word->kind() == Word::Kind::Null || word->kind() == Word::Kind::True ||
                 word->kind() == Word::Kind::False;
  }
  if (!is_literal) {
    // A grammar bug, never a property of the input: fail the request, not the host.
    kuv_common::internal_failure("parse_lit should not be called for " + cur.debug_text());
  }

  TokenAndSpan consumed = input_.bump();
  const SourceSpan lit_span = span(start);
  Token& t = consumed.token;

  if (auto* s = t.get_if<tok::Str>()) {
    kuv_ast::Str node;
    node.span = lit_span;
    node.value = std::move(s->value);
    node.raw = std::move(s->raw);
    return kuv_ast::Lit(std::move(node));
  }
  if (auto* n = t.get_if<tok::Num>()) {
    kuv_ast::Number node;
    node.span = lit_span;
    node.value = n->value;
    node.raw = std::move(n->raw);
    return kuv_ast::Lit(std::move(node));
  }
  if (auto* b = t.get_if<tok::BigInt>()) {
    kuv_ast::BigInt node;
    node.span = lit_span;
    node.value = std::move(b->value);
    node.raw = std::move(b->raw);
    return kuv_ast::Lit(std::move(node));
  }
  const Word& word = *t.word();
  if (word.kind() == Word::Kind::Null) {
    kuv_ast::Null node;
    node.span = lit_span;
    return kuv_ast::Lit(std::move(node));
  }
  kuv_ast::Bool node;
  node.span = lit_span;
  node.value = word.kind() == Word::Kind::True;
  return kuv_ast::Lit(std::move(node));
}

}  // namespace kuv_parser
