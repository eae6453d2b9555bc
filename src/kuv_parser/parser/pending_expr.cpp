// `parse_expr` until the expression grammar lands: it reads one literal and
// refuses every other expression with a fatal `UnsupportedSyntax` at the
// current token. The expression grammar's own definition replaces this file.
#include "kuv_parser/parser/parser.hpp"

namespace kuv_parser {

namespace {

bool is_literal_token(const Token& token) {
  if (token.is(TokenKind::Str) || token.is(TokenKind::Num) || token.is(TokenKind::BigInt)) return true;
  const Word* word = token.word();
  return word && (word->kind() == Word::Kind::Null || word->kind() == Word::Kind::True ||
                  word->kind() == Word::Kind::False);
}

}  // namespace

PResult<kuv_ast::Box<kuv_ast::Expr>> Parser::parse_expr() {
  auto token = cur_required();
  if (!token) return std::unexpected(std::move(token.error()));
  if (!is_literal_token(**token)) {
    return fail(input_.cur_span(), SyntaxError::UnsupportedSyntax);
  }
  auto lit = parse_lit();
  if (!lit) return std::unexpected(std::move(lit.error()));
  return kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Expr(std::move(*lit)));
}

}  // namespace kuv_parser
