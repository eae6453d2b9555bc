// Template literals and tagged templates, assembled from the lexer's template
// tokens: the opening backquote, a chunk token for each piece of literal
// text, `${` before and `}` after each embedded expression, and the closing
// backquote.
//
// The dialect has no tagged templates: under TypeScript syntax (every dialect
// source) a tag followed by a template is refused before any of the template
// is read. They are built only under ECMAScript syntax.
#include "kuv_parser/parser/expr_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;

PResult<kuv_ast::Tpl> Parser::parse_tpl(bool tagged) {
  const BytePosition start = cur_pos();
  KUV_TRY(auto depth, enter_nesting());
  KUV_TRY(const Token* opening, cur_required());
  (void)opening;
  KUV_TRY_VOID(expect(TokenKind::BackQuote));

  std::vector<Box<Expr>> exprs;
  std::vector<kuv_ast::TplElement> quasis;
  KUV_TRY(auto first, parse_tpl_element(tagged));
  quasis.push_back(std::move(first));
  while (!quasis.back().tail) {
    KUV_TRY_VOID(expect(TokenKind::DollarLBrace));
    {
      // `in` is an operator inside `${...}` even in a `for` head.
      WithCtx guard = include_in_expr(true);
      KUV_TRY(auto expr, parse_expr());
      exprs.push_back(std::move(expr));
    }
    KUV_TRY_VOID(expect(TokenKind::RBrace));
    KUV_TRY(auto quasi, parse_tpl_element(tagged));
    quasis.push_back(std::move(quasi));
  }
  KUV_TRY_VOID(expect(TokenKind::BackQuote));
  return kuv_ast::Tpl{.span = span(start), .exprs = std::move(exprs), .quasis = std::move(quasis)};
}

PResult<kuv_ast::TplElement> Parser::parse_tpl_element(bool tagged) {
  const BytePosition start = cur_pos();
  KUV_TRY(const Token* token, cur_required());
  if (!token->is(TokenKind::Template)) {
    return fail(input_.cur_span(), SyntaxError::unexpected(input_.dump_cur(), "template token"));
  }
  // The chunk's strings are moved out of the token where it stands, and the
  // token is then dropped: moving the whole token out first costs more.
  auto& chunk = *input_.cur_mut()->token.get_if<tok::Template>();
  kuv_ast::TplElement element;
  if (auto* error = std::get_if<Error>(&chunk.cooked)) {
    // A tagged template keeps a chunk whose escapes do not cook, without a
    // cooked value; a plain template fails on it.
    if (!tagged) {
      Error failure = std::move(*error);
      input_.advance();
      return std::unexpected(std::move(failure));
    }
  } else {
    element.cooked = std::move(std::get<NodeText>(chunk.cooked));
  }
  element.raw = std::move(chunk.raw);
  input_.advance();
  element.span = span(start);
  element.tail = is(TokenKind::BackQuote);
  return element;
}

PResult<kuv_ast::TaggedTpl> Parser::parse_tagged_tpl(
    Box<Expr> tag, std::optional<Box<kuv_ast::TsTypeParamInstantiation>> type_params) {
  if (syntax().typescript()) return fail(input_.cur_span(), SyntaxError::KUVTaggedTpl);
  const BytePosition start = tag->span().lo;
  KUV_TRY(auto tpl, parse_tpl(true));
  return kuv_ast::TaggedTpl{.span = span(start),
                            .tag = std::move(tag),
                            .type_params = std::move(type_params),
                            .tpl = std::move(tpl)};
}

}  // namespace kuv_parser
