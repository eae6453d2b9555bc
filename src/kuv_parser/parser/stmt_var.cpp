// Variable declarations (`var`, `let`, `const`) as statements and at the
// start of a `for` head: declarators with binding patterns, type annotations
// and initializers. Definite-assignment marks (`let x!: T`) are refused.
#include <utility>

#include "kuv_parser/parser/stmt_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using namespace parser::stmt_detail;

namespace {

// In a TypeScript `for` head, `let`/`const` right before `in x)` or `of x)`
// is an empty declaration list rather than a binding named `in` or `of`. The
// look-ahead runs on a copy; the parser itself does not move.
PResult<bool> empty_list_before_for_each(Parser& p) {
  bool empty = false;
  {
    parser::Speculation attempt(p);
    Parser& copy = attempt.parser();
    Context ctx = copy.ctx();
    ctx.ignore_errors = true;
    copy.set_ctx(ctx);
    copy.bump();
    auto right = copy.parse_assignment_expr();
    empty = right.has_value() && copy.is(TokenKind::RParen);
  }
  if (std::optional<Error> too_deep = p.too_deep_in_attempt()) [[unlikely]]
    return std::unexpected(std::move(*too_deep));
  return empty;
}

// A declarator's binding, a plain name or a pattern: whether it is a plain
// name, its annotation slot, and the pattern it becomes.
bool is_ident_binding(const kuv_ast::BindingIdent&) { return true; }
bool is_ident_binding(const kuv_ast::Pat& pat) { return is_ident_pat(pat); }
std::optional<Box<kuv_ast::TsTypeAnn>>* binding_type_ann_slot(kuv_ast::BindingIdent& id) {
  return &id.type_ann;
}
std::optional<Box<kuv_ast::TsTypeAnn>>* binding_type_ann_slot(kuv_ast::Pat& pat) {
  return type_ann_slot(pat);
}
kuv_ast::Pat binding_pat(kuv_ast::BindingIdent& id) {
  return kuv_ast::Pat(std::in_place_index<0>, std::move(id));
}
kuv_ast::Pat binding_pat(kuv_ast::Pat& pat) { return std::move(pat); }

}  // namespace

PResult<Box<kuv_ast::VarDecl>> Parser::parse_var_stmt(bool for_head) {
  const BytePosition start = cur_pos();
  const kuv_ast::VarDeclKind kind = is_keyword(Keyword::Var)   ? kuv_ast::VarDeclKind::Var
                                    : is_keyword(Keyword::Let) ? kuv_ast::VarDeclKind::Let
                                                               : kuv_ast::VarDeclKind::Const;
  const SourceSpan keyword = input_.cur_span();
  input_.advance();
  const bool ts = syntax().typescript();

  bool empty_list = false;
  if (ts && for_head && (is_keyword(Keyword::In) || is_of_word(*this)))
    KUV_TRY(empty_list, empty_list_before_for_each(*this));
  if (empty_list) {
    emit_err(SourceSpan(keyword.hi, keyword.hi), SyntaxError::TS1123);
    return Box<kuv_ast::VarDecl>(
        kuv_ast::VarDecl{.span = span(start), .kind = kind, .declare = false, .decls = {}});
  }

  // Nearly every declaration has one declarator: its list is made with
  // room for exactly that one, not grown on its first entry.
  std::vector<kuv_ast::VarDeclarator> decls;
  decls.reserve(1);
  for (;;) {
    const Token* token = input_.cur_token();
    if (token == nullptr || token->is(TokenKind::Semi)) {
      const SourceSpan prev = input_.prev_span();
      emit_err(prev == keyword ? SourceSpan(keyword.hi, keyword.hi) : prev, SyntaxError::TS1009);
      break;
    }
    if (token->is(TokenKind::Error)) {
      TokenAndSpan bad = input_.bump();
      return std::unexpected(std::move(bad.token.get_if<tok::LexError>()->error));
    }

    // `in` ends the initializer of a `var` in a `for` head only where the
    // enclosing code says so.
    Context decl_ctx = ctx();
    if (!(kind == kuv_ast::VarDeclKind::Var && for_head)) decl_ctx.include_in = true;
    WithCtx guard(*this, decl_ctx);

    const BytePosition decl_start = cur_pos();
    // The rest of the declarator after its binding, which is either a plain
    // name or a pattern. The binding stays where it was parsed until it moves
    // into the declarator, built in the list: a pattern moves by its kind.
    auto finish_declarator = [&](auto& name) -> PResult<void> {
      if (ts && is_ident_binding(name) && is(TokenKind::Bang)) {
        const SourceSpan bang = input_.cur_span();
        input_.advance();
        return fail(bang, SyntaxError::KUVDefinite);
      }
      if (ts && is(TokenKind::Colon)) {
        KUV_TRY(Box<kuv_ast::TsTypeAnn> ann, parse_ts_type_ann(true, cur_pos()));
        if (auto* slot = binding_type_ann_slot(name)) *slot = std::move(ann);
      }

      std::optional<Box<Expr>> init;
      const Token* next = input_.cur_token();
      if (for_head && (is_keyword(Keyword::In) || is_of_word(*this))) {
        // The `for` statement reads the rest of the head.
      } else if (next != nullptr && next->is_assign_op(kuv_ast::AssignOp::Assign)) {
        input_.advance();
        KUV_TRY(Box<Expr> value, parse_assignment_expr());
        init = std::move(value);
      } else if (!ctx().in_declare) {
        if (kind == kuv_ast::VarDeclKind::Const && ctx().strict) {
          emit_err(span(decl_start), SyntaxError::ConstDeclarationsRequireInitialization);
        } else if (!is_ident_binding(name)) {
          return fail(span(decl_start), SyntaxError::PatVarWithoutInit);
        }
      }
      decls.emplace_back(BuiltBy{[&] {
        return kuv_ast::VarDeclarator{.span = span(decl_start),
                                      .name = binding_pat(name),
                                      .init = std::move(init),
                                      .definite = false};
      }});
      return {};
    };
    // A plain name, nearly every binding, is kept as a binding identifier
    // until its pattern is made in the declarator.
    if (token->kind() == TokenKind::Word) {
      PResult<kuv_ast::BindingIdent> id = parse_binding_ident(false);
      if (!id) return std::unexpected(std::move(id.error()));
      KUV_TRY_VOID(finish_declarator(*id));
    } else {
      PResult<kuv_ast::Pat> pat = parse_binding_pat_or_ident();
      if (!pat) return std::unexpected(std::move(pat.error()));
      KUV_TRY_VOID(finish_declarator(*pat));
    }
    if (!eat(TokenKind::Comma)) break;
  }

  if (!for_head && !eat_terminator(*this)) {
    // Recovery: report, read what follows as an expression and drop it, then
    // skip to the end of the statement.
    emit_err(input_.cur_span(), SyntaxError::TS1005);
    auto dropped = parse_expr();
    (void)dropped;
    while (!eat_terminator(*this)) input_.bump();
  }
  return Box<kuv_ast::VarDecl>::make(BuiltBy{[&] {
    return kuv_ast::VarDecl{
        .span = span(start), .kind = kind, .declare = false, .decls = std::move(decls)};
  }});
}

}  // namespace kuv_parser
