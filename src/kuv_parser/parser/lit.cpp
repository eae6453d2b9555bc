// Literal tokens (string, number, big integer, `null`, `true`, `false`) into
// literal nodes. Payloads are moved out of the token, never copied.
#include <cstdio>
#include <cstdlib>

#include "kuv_common/failure.hpp"
#include "kuv_parser/parser/expr_util.hpp"

namespace kuv_parser {

namespace {

// Reads the literal at the current token and hands its node (a `Str`,
// `Number`, `BigInt`, `Null` or `Bool`) to `make`, whose result is returned.
template <class Make>
auto read_lit(Parser& p, Make&& make) -> PResult<decltype(make(kuv_ast::Null{}))> {
  auto token = p.cur_required();
  if (!token) return std::unexpected(std::move(token.error()));
  const BytePosition start = p.cur_pos();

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

  // The payload is moved out of the token where it stands, and the token is
  // then dropped: moving the whole token out first costs more.
  Buffer& in = p.input();
  Token& t = in.cur_mut()->token;
  if (auto* s = t.get_if<tok::Str>()) {
    kuv_ast::Str node{.span = {}, .value = std::move(s->value), .raw = NodeText(s->raw)};
    in.advance();
    node.span = p.span(start);
    return make(std::move(node));
  }
  if (auto* n = t.get_if<tok::Num>()) {
    kuv_ast::Number node{.span = {}, .value = n->value, .raw = NodeText(n->raw)};
    in.advance();
    node.span = p.span(start);
    return make(std::move(node));
  }
  if (auto* b = t.get_if<tok::BigInt>()) {
    kuv_ast::BigInt node{.span = {}, .value = std::move(b->value), .raw = NodeText(b->raw)};
    in.advance();
    node.span = p.span(start);
    return make(std::move(node));
  }
  const Word::Kind kind = t.word()->kind();
  in.advance();
  const SourceSpan lit_span = p.span(start);
  if (kind == Word::Kind::Null) return make(kuv_ast::Null{.span = lit_span});
  return make(kuv_ast::Bool{.span = lit_span, .value = kind == Word::Kind::True});
}

}  // namespace

PResult<kuv_ast::Lit> Parser::parse_lit() {
  return read_lit(*this, [](auto&& node) { return kuv_ast::Lit(std::move(node)); });
}

namespace parser::expr_detail {

PResult<kuv_ast::Box<kuv_ast::Expr>> parse_lit_expr(Parser& p) {
  return read_lit(p, [&p](auto&& node) {
    using Node = std::remove_cvref_t<decltype(node)>;
    return boxed_with(p, [&] {
      return kuv_ast::Lit(std::in_place_index<union_index<kuv_ast::Lit, Node>()>, std::move(node));
    });
  });
}

}  // namespace parser::expr_detail

}  // namespace kuv_parser
