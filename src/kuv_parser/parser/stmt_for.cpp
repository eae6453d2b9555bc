// `for` statements: the classic three-part head, `in` and `of` heads and
// `for await`. The head is read once; its shape decides the statement kind,
// and the left side of an `in`/`of` head is checked there.
#include <utility>
#include <variant>

#include "kuv_parser/parser/pat.hpp"
#include "kuv_parser/parser/stmt_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::Stmt;
using namespace parser::stmt_detail;

namespace {

// An empty optional is a part the source left out: `for (;;)` leaves all three empty.
struct ClassicHead {
  std::optional<kuv_ast::VarDeclOrExpr> init;
  std::optional<Box<Expr>> test;
  std::optional<Box<Expr>> update;
};

// The head of both `in` and `of` loops; `is_of` later picks between `ForOfStmt` and `ForInStmt`.
struct EachHead {
  bool is_of = false;
  kuv_ast::VarDeclOrPat left;
  Box<Expr> right;
};

using Head = std::variant<ClassicHead, EachHead>;

Error expected_semi(Parser& p) {
  return Error(p.input().cur_span(), SyntaxError::expected(";", p.input().dump_cur()));
}

// The rest of a classic head, after the `;` that ends its init.
PResult<Head> parse_normal_for_head(Parser& p, std::optional<kuv_ast::VarDeclOrExpr> init) {
  ClassicHead head{std::move(init), std::nullopt, std::nullopt};
  // The caller has already eaten the first `;`, so a `;` here means the test is absent, as in `for
  // (a;;)`.
  if (!p.eat(TokenKind::Semi)) {
    {
      WithCtx guard = p.include_in_expr(true);
      KUV_TRY(Box<Expr> test, p.parse_expr());
      head.test = std::move(test);
    }
    KUV_TRY_VOID(p.expect(TokenKind::Semi));
  }
  // The `)` is only looked at, not eaten; `parse_for_stmt` expects it once the head is returned.
  if (!p.is(TokenKind::RParen)) {
    WithCtx guard = p.include_in_expr(true);
    KUV_TRY(Box<Expr> update, p.parse_expr());
    head.update = std::move(update);
  }
  return Head(std::move(head));
}

// The right side of an `in` or `of` head; the current token is `in` or `of`.
PResult<Head> parse_for_each_head(Parser& p, kuv_ast::VarDeclOrPat left) {
  // Taken before `advance()`, since the word that tells the two kinds apart is no longer current
  // afterwards.
  const bool is_of = is_of_word(p);
  if (is_of) p.refuse_escaped_word();
  p.advance();
  WithCtx guard = p.include_in_expr(true);
  // After `of` only one assignment expression is read, so `for (x of a, b)` stops at the comma and
  // fails at the missing `)`. After `in` a full expression is read.
  KUV_TRY(Box<Expr> right, is_of ? p.parse_assignment_expr() : p.parse_expr());
  return Head(EachHead{is_of, std::move(left), std::move(right)});
}

// The checks on a declaration before `in` or `of`.
void check_for_each_decl(Parser& p, const kuv_ast::VarDecl& decl, bool is_of) {
  // An empty list, which `parse_var_stmt` can return after reporting it, also enters here: the
  // loop adds no error, and the return keeps `front()` from being called on an empty vector. For
  // `a, b, c` the errors fall on `b` and `c`.
  if (decl.decls.size() != 1) {
    for (size_t i = 1; i < decl.decls.size(); ++i) {
      p.emit_err(decl.decls[i].name.span(), SyntaxError::TooManyVarInForInHead);
    }
    return;
  }
  const kuv_ast::VarDeclarator& only = decl.decls.front();
  // An initializer before `in` passes outside strict mode; before `of` it is reported in either
  // mode.
  if (only.init && (p.ctx().strict || is_of)) {
    p.emit_err(only.name.span(), SyntaxError::VarInitializerInForInHead);
  }
  if (p.syntax().typescript() && has_type_ann(only.name))
    p.emit_err(only.name.span(), SyntaxError::TS2483);
}

PResult<Head> parse_for_head(Parser& p) {
  bool is_decl = p.is_keyword(Keyword::Const) || p.is_keyword(Keyword::Var);
  // `let` may also be an ordinary name, so the token after it decides; if that cannot follow the
  // keyword, the head is read as an expression below.
  if (p.is_keyword(Keyword::Let)) {
    const SourceSpan let_span = p.input().cur_span();
    const Token* next = p.input().peek();
    if (next == nullptr) return fail(SourceSpan(let_span.hi, let_span.hi), SyntaxError::Eof);
    is_decl = next->follows_keyword_let();
  }

  if (is_decl) {
    // Passing true makes `parse_var_stmt` leave the `;`, `in` or `of` after the declarators for
    // the tests here.
    KUV_TRY(Box<kuv_ast::VarDecl> decl, p.parse_var_stmt(true));
    if (p.eat(TokenKind::Semi))
      return parse_normal_for_head(p, kuv_ast::VarDeclOrExpr(std::move(decl)));
    if (p.is_keyword(Keyword::In) || is_of_word(p)) {
      // The check reads `*decl`, so it must come before the move on the next line. It emits its
      // errors and does not stop the parse.
      check_for_each_decl(p, *decl, is_of_word(p));
      return parse_for_each_head(p, kuv_ast::VarDeclOrPat(std::move(decl)));
    }
    return std::unexpected(expected_semi(p));
  }

  if (p.eat(TokenKind::Semi)) return parse_normal_for_head(p, std::nullopt);

  // With `in` allowed as an operator, `a in b` would be swallowed as one expression and the head's
  // `in` never seen. The lambda limits that setting to this one read.
  auto read_init = [&p] {
    WithCtx guard = p.include_in_expr(false);
    return p.parse_expr();
  };
  KUV_TRY(Box<Expr> init, read_init());
  if (p.eat(TokenKind::Semi))
    return parse_normal_for_head(p, kuv_ast::VarDeclOrExpr(std::move(init)));
  if (p.is_keyword(Keyword::In) || is_of_word(p)) {
    const bool is_in = p.is_keyword(Keyword::In);
    // `for ([a, b] of c)` reads its left side as an array literal; only the `of` shows that it is
    // a pattern, hence the conversion.
    KUV_TRY(kuv_ast::Pat pat,
            p.reparse_expr_as_pat(parser::expr::PatternRole::AssignmentPattern, std::move(init)));
    if (p.syntax().typescript() && is_in &&
        !std::holds_alternative<kuv_ast::BindingIdent>(pat.base()) &&
        !std::holds_alternative<Box<Expr>>(pat.base())) {
      p.emit_err(pat.span(), SyntaxError::TS2491);
    }
    return parse_for_each_head(p, kuv_ast::VarDeclOrPat(Box<kuv_ast::Pat>(std::move(pat))));
  }
  return std::unexpected(expected_semi(p));
}

}  // namespace

// The nesting guard lives until the return, so it covers the head and the body. The node is built
// last, which lets `span(start)` run from `for` to the end of the body.
PResult<Stmt> Parser::parse_for_stmt() {
  KUV_TRY(DepthGuard depth, enter_nesting());
  const BytePosition start = cur_pos();
  input_.advance();
  std::optional<SourceSpan> await_span;
  if (is_keyword(Keyword::Await)) {
    await_span = input_.cur_span();
    // The loop awaits each step, so it belongs where an `await` expression
    // does: not in a function that is not async.
    if (ctx().in_function && !ctx().in_async) emit_err(*await_span, SyntaxError::AwaitInFunction);
    input_.advance();
  }
  KUV_TRY_VOID(expect(TokenKind::LParen));

  // The head flags end with this lambda, so the body starts from the surrounding context and not
  // from the head's.
  auto read_head = [&] {
    Context head_ctx = ctx();
    head_ctx.in_for_loop_head = true;
    head_ctx.in_for_await_head = await_span.has_value();
    WithCtx guard(*this, head_ctx);
    return parse_for_head(*this);
  };
  KUV_TRY(Head head, read_head());
  KUV_TRY_VOID(expect(TokenKind::RParen));

  auto read_body = [this]() -> PResult<Box<Stmt>> {
    WithCtx guard(*this, loop_body_ctx(ctx()));
    PResult<Stmt> parsed = parse_stmt_like<Stmt>(false, false);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return Box<Stmt>(std::move(*parsed));
  };
  KUV_TRY(Box<Stmt> body, read_body());

  if (auto* each = std::get_if<EachHead>(&head)) {
    if (each->is_of) {
      return union_result_with<Stmt>([&] {
        return kuv_ast::ForOfStmt{.span = span(start),
                                  .await_token = await_span,
                                  .left = std::move(each->left),
                                  .right = std::move(each->right),
                                  .body = std::move(body)};
      });
    }
    // This refusal comes after the body is read, so a fatal error in the head or body is returned
    // instead of it.
    if (await_span) return fail(*await_span, SyntaxError::AwaitForStmt);
    return union_result_with<Stmt>([&] {
      return kuv_ast::ForInStmt{.span = span(start),
                                .left = std::move(each->left),
                                .right = std::move(each->right),
                                .body = std::move(body)};
    });
  }
  if (await_span) return fail(*await_span, SyntaxError::AwaitForStmt);
  auto& classic = std::get<ClassicHead>(head);
  return union_result_with<Stmt>([&] {
    return kuv_ast::ForStmt{.span = span(start),
                            .init = std::move(classic.init),
                            .test = std::move(classic.test),
                            .update = std::move(classic.update),
                            .body = std::move(body)};
  });
}

}  // namespace kuv_parser
