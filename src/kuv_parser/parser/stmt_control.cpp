// Control-flow statements: `if` (with its `else if` chains read in a loop),
// `return`, `switch`, `throw`, `try` with `catch` and `finally`, `do`-`while`,
// `while`, `with` and labelled statements.
#include <algorithm>
#include <utility>

#include "kuv_parser/parser/class_and_fn.hpp"
#include "kuv_parser/parser/stmt_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::Stmt;
using namespace parser::stmt_detail;

namespace {

// A statement body (of `if`, a loop, `with` or a label): no declarations.
PResult<Box<Stmt>> parse_body(Parser& p, Context ctx) {
  // The guard holds `ctx` for this one statement and restores the caller's context on return, so
  // callers pass an adjusted copy and have nothing to undo.
  WithCtx guard(p, ctx);
  // With `include_decl` off, `function` and `class` still parse but are reported as
  // DeclNotAllowed, and `let` is left to the expression grammar. With `top_level` off, `await`
  // does not take the top-level path.
  PResult<Stmt> body = p.parse_stmt_like<Stmt>(false, false);
  if (!body) return std::unexpected(std::move(body.error()));
  return Box<Stmt>(std::move(*body));
}

// A parenthesized head expression: `(`, an expression with `in` as an
// operator, `)`.
PResult<Box<Expr>> parse_paren_head(Parser& p) {
  KUV_TRY_VOID(p.expect(TokenKind::LParen));
  // The lambda bounds the guard: the head context ends with the expression, so `)` is read under
  // the caller's context again.
  auto read_expr = [&p] {
    WithCtx guard(p, head_ctx(p.ctx()));
    return p.parse_expr();
  };
  KUV_TRY(Box<Expr> expr, read_expr());
  KUV_TRY_VOID(p.expect(TokenKind::RParen));
  return expr;
}

// One `if` statement. With `ignore_else_clause` set by the caller it ends
// after its consequent and leaves a following `else` to the caller; that is
// how an `else if` chain is read in a loop instead of by recursion.
PResult<kuv_ast::IfStmt> parse_if(Parser& p) {
  // Held for the whole call, so an `if` nested in a consequent counts one level more, while a
  // chained `if` gives its level back on returning to the loop below.
  KUV_TRY(DepthGuard depth, p.enter_nesting());
  const Context outer = p.ctx();
  const BytePosition start = p.cur_pos();
  const SourceSpan if_span = p.input().cur_span();
  p.advance();
  KUV_TRY_VOID(p.expect(TokenKind::LParen));

  auto read_test = [&p] {
    WithCtx guard(p, head_ctx(p.ctx()));
    return p.parse_expr();
  };
  // Not read through KUV_TRY, because a failure here is wrapped in an error that also points at
  // the `if` keyword.
  PResult<Box<Expr>> parsed_test = read_test();
  if (!parsed_test) {
    Error inner = std::move(parsed_test.error());
    // Read before `inner` is moved into the wrapping error, which is reported at the same place as
    // the inner one.
    const SourceSpan at = inner.span();
    return fail(at, SyntaxError::with_label(std::move(inner), if_span,
                                            "Tried to parse the condition for an if statement"));
  }
  Box<Expr>& test = *parsed_test;

  if (!p.eat(TokenKind::RParen)) {
    // Recovery: the unconsumed token starts the next statement.
    p.emit_err(p.input().cur_span(), SyntaxError::TS1005);
    // The result is a success with an invalid statement as its body, both covering the same span.
    // No `else` is looked for on this path.
    const SourceSpan sp = p.span(start);
    return kuv_ast::IfStmt{.span = sp,
                           .test = std::move(test),
                           .cons = Box<Stmt>(invalid_stmt(sp)),
                           .alt = std::nullopt};
  }

  Context body_ctx = p.ctx();
  // The flag is meant for this `if` alone. Cleared for the body, it lets a nested `if` take the
  // nearest `else`: in `if (a) if (b) x; else y`, the `else` goes to `if (b)`.
  body_ctx.ignore_else_clause = false;
  KUV_TRY(Box<Stmt> cons, parse_body(p, body_ctx));

  std::optional<Box<Stmt>> alt;
  if (!outer.ignore_else_clause) {
    // `tail` is the last `if` of the chain, the one still without an
    // alternative; boxes keep it in place while the chain grows.
    kuv_ast::IfStmt* tail = nullptr;
    // Every `if` of the chain is read at the depth of the first: the chain
    // takes no level however long, since every walk over it is safe at any
    // length.
    while (p.is_keyword(Keyword::Else)) {
      p.advance();
      if (p.is_keyword(Keyword::If)) {
        Context chained = p.ctx();
        // Makes the call below stop after its consequent, so the next `else` comes back to this
        // loop. For `if (a) x; else if (b) y; else z`, the first pass stores `if (b)` in `alt` and
        // points `tail` at it; the second stores `z` in `tail->alt`.
        chained.ignore_else_clause = true;
        WithCtx guard(p, chained);
        KUV_TRY(kuv_ast::IfStmt next, parse_if(p));
        Box<Stmt> boxed = Box<Stmt>::make(
            std::in_place_index<parser::expr_detail::union_index<Stmt, kuv_ast::IfStmt>()>,
            std::move(next));
        // Taken before `boxed` is moved into the chain, as the node cannot be reached through
        // `boxed` afterwards.
        kuv_ast::IfStmt* added = &std::get<kuv_ast::IfStmt>(boxed->base());
        if (tail == nullptr) {
          alt = std::move(boxed);
        } else {
          tail->alt = std::move(boxed);
        }
        tail = added;
        continue;
      }
      KUV_TRY(Box<Stmt> last, parse_body(p, body_ctx));
      if (tail == nullptr) {
        alt = std::move(last);
      } else {
        tail->alt = std::move(last);
      }
      // A plain `else` closes the chain; nothing can be attached after it.
      break;
    }
  }
  // A chained `if` gets its span here, before the caller fills in its `alt`, and attaching the
  // alternative does not change that span.
  return kuv_ast::IfStmt{.span = p.span(start),
                         .test = std::move(test),
                         .cons = std::move(cons),
                         .alt = std::move(alt)};
}

}  // namespace

PResult<Stmt> Parser::parse_if_stmt() {
  // parse_if gives the bare node because its loop has to reach `alt`; the wrapping into a
  // statement happens only here, for the first `if` of a chain.
  PResult<kuv_ast::IfStmt> stmt = parse_if(*this);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  return union_result_with<Stmt>([&] { return std::move(*stmt); });
}

PResult<Stmt> Parser::parse_return_stmt() {
  const BytePosition start = cur_pos();
  input_.advance();
  // Inside the lambda KUV_TRY returns from the lambda, not from the method, so a failed argument
  // or terminator still reaches the check below.
  auto result = [&]() -> PResult<Stmt> {
    std::optional<Box<Expr>> arg;
    const Token* token = input_.cur_token();
    // The argument must begin on the line of `return`: in `return` followed by `x` on the next
    // line, the statement ends without an argument and `x` starts the next one.
    if (token != nullptr && !token->is(TokenKind::Semi) && !token->is(TokenKind::RBrace) &&
        !input_.had_line_break_before_cur()) {
      WithCtx guard = include_in_expr(true);
      KUV_TRY(Box<Expr> parsed, parse_expr());
      arg = std::move(parsed);
    }
    KUV_TRY_VOID(expect_terminator(*this));
    return union_result_with<Stmt>(
        [&] { return kuv_ast::ReturnStmt{.span = span(start), .arg = std::move(arg)}; });
  }();
  // Checked after the statement, whether or not it parsed.
  if (!ctx().in_function && !(!syntax().typescript() && syntax().allow_return_outside_function())) {
    emit_err(span(start), SyntaxError::ReturnNotAllowed);
  }
  return result;
}

PResult<Stmt> Parser::parse_switch_stmt() {
  KUV_TRY(DepthGuard depth, enter_nesting());
  const BytePosition start = cur_pos();
  input_.advance();
  KUV_TRY(Box<Expr> discriminant, parse_paren_head(*this));
  KUV_TRY_VOID(expect(TokenKind::LBrace));

  std::vector<kuv_ast::SwitchCase> cases;
  {
    Context body_ctx = ctx();
    // Only `break` is opened up. `continue_allowed` stays as it was, so `continue` in a case
    // depends on an enclosing loop.
    body_ctx.break_allowed = true;
    WithCtx guard(*this, body_ctx);
    std::optional<SourceSpan> first_default;
    // Any other token ends the loop, and the `}` expected after it reports whatever does not
    // belong there.
    while (is_keyword(Keyword::Case) || is_keyword(Keyword::Default)) {
      const BytePosition case_start = cur_pos();
      const bool is_default = is_keyword(Keyword::Default);
      const SourceSpan keyword = input_.cur_span();
      input_.advance();
      std::optional<Box<Expr>> test;
      if (is_default) {
        // A second `default` fails the whole statement instead of being recovered from; the error
        // carries the span of the first one.
        if (first_default)
          return fail(input_.cur_span(), SyntaxError::multiple_default(*first_default));
        first_default = keyword;
      } else {
        WithCtx head = include_in_expr(true);
        KUV_TRY(Box<Expr> parsed, parse_expr());
        test = std::move(parsed);
      }
      KUV_TRY_VOID(expect(TokenKind::Colon));
      std::vector<Stmt> cons;
      for (;;) {
        const Token* token = input_.cur_token();
        // End of input also stops the list without an error here: the outer loop then finds no
        // `case` or `default`, and the missing `}` is what gets reported.
        if (token == nullptr || token->is(TokenKind::RBrace) || token->is_keyword(Keyword::Case) ||
            token->is_keyword(Keyword::Default)) {
          break;
        }
        // The lexer's own error is taken out of the token and returned as it is, before the
        // statement grammar sees the token.
        if (token->is(TokenKind::Error)) {
          TokenAndSpan bad = input_.bump();
          return std::unexpected(std::move(bad.token.get_if<tok::LexError>()->error));
        }
        // Declarations are allowed directly in a case, unlike in the bodies read by parse_body.
        PResult<Stmt> stmt = parse_stmt_like<Stmt>(true, false);
        if (!stmt) return std::unexpected(std::move(stmt.error()));
        cons.push_back(std::move(*stmt));
      }
      cases.push_back(kuv_ast::SwitchCase{
          .span = span(case_start), .test = std::move(test), .cons = std::move(cons)});
    }
  }
  KUV_TRY_VOID(expect(TokenKind::RBrace));
  return union_result_with<Stmt>([&] {
    return kuv_ast::SwitchStmt{
        .span = span(start), .discriminant = std::move(discriminant), .cases = std::move(cases)};
  });
}

PResult<Stmt> Parser::parse_throw_stmt() {
  const BytePosition start = cur_pos();
  const SourceSpan keyword = input_.cur_span();
  input_.advance();
  // With no token left there is no later place to point at, so the error falls on the keyword
  // itself.
  if (input_.cur_token() == nullptr) return fail(keyword, SyntaxError::LineBreakInThrow);
  // A line break is an error here, whereas parse_return_stmt takes it as the end of the statement,
  // since `throw` cannot go without its argument.
  if (input_.had_line_break_before_cur())
    return fail(input_.cur_span(), SyntaxError::LineBreakInThrow);
  auto read_arg = [this] {
    WithCtx guard = include_in_expr(true);
    return parse_expr();
  };
  KUV_TRY(Box<Expr> arg, read_arg());
  KUV_TRY_VOID(expect_terminator(*this));
  return union_result_with<Stmt>(
      [&] { return kuv_ast::ThrowStmt{.span = span(start), .arg = std::move(arg)}; });
}

PResult<Stmt> Parser::parse_try_stmt() {
  const BytePosition start = cur_pos();
  input_.advance();
  KUV_TRY(kuv_ast::BlockStmt block, parse_block(false));
  // Kept for the error below, an empty span at the place where `catch` or `finally` was expected.
  const BytePosition after_block = cur_pos();
  // Both calls give an empty optional and consume nothing when their keyword is absent. The order
  // is fixed: a `catch` after `finally` is left for the statement dispatch, which treats it as a
  // stray handler.
  KUV_TRY(std::optional<kuv_ast::CatchClause> handler, parse_catch_clause());
  KUV_TRY(std::optional<kuv_ast::BlockStmt> finalizer, parse_finally_block());
  if (!handler && !finalizer) emit_err(SourceSpan(after_block, after_block), SyntaxError::TS1005);
  return union_result_with<Stmt>([&] {
    return kuv_ast::TryStmt{.span = span(start),
                            .block = std::move(block),
                            .handler = std::move(handler),
                            .finalizer = std::move(finalizer)};
  });
}

// An absent `catch` is an empty result, not an error; parse_try_stmt decides whether one was
// needed. recover_stray_handler also calls this, with no `try` before it.
PResult<std::optional<kuv_ast::CatchClause>> Parser::parse_catch_clause() {
  if (!is_keyword(Keyword::Catch)) return std::optional<kuv_ast::CatchClause>();
  const BytePosition start = cur_pos();
  input_.advance();
  std::optional<kuv_ast::Pat> param;
  // Without a parenthesis, as in `catch { }`, the parameter stays empty.
  if (eat(TokenKind::LParen)) {
    KUV_TRY(kuv_ast::Pat pat, parse_binding_pat_or_ident());
    if (syntax().typescript() && is(TokenKind::Colon)) {
      const BytePosition colon = cur_pos();
      input_.advance();
      auto read_type = [this] {
        WithCtx guard = in_type();
        return parse_ts_type();
      };
      // The type is read even if the pattern has no slot for it, in which case it is dropped; its
      // tokens must be consumed for `)` to come next.
      KUV_TRY(Box<kuv_ast::TsType> type, read_type());
      // Kept where the pattern has a place for it.
      if (auto* slot = type_ann_slot(pat)) {
        *slot = Box<kuv_ast::TsTypeAnn>(
            kuv_ast::TsTypeAnn{.span = span(colon), .type_ann = std::move(type)});
      }
    }
    KUV_TRY_VOID(expect(TokenKind::RParen));
    param = std::move(pat);
  }
  KUV_TRY(kuv_ast::BlockStmt body, parse_block(false));
  return std::optional<kuv_ast::CatchClause>(kuv_ast::CatchClause{
      .span = span(start), .param = std::move(param), .body = std::move(body)});
}

PResult<std::optional<kuv_ast::BlockStmt>> Parser::parse_finally_block() {
  // The keyword is consumed by the test itself, so the block's span starts at `{`, not at
  // `finally`.
  if (!eat_keyword(Keyword::Finally)) return std::optional<kuv_ast::BlockStmt>();
  KUV_TRY(kuv_ast::BlockStmt block, parse_block(false));
  return std::optional<kuv_ast::BlockStmt>(std::move(block));
}

PResult<Stmt> Parser::parse_do_stmt() {
  KUV_TRY(DepthGuard depth, enter_nesting());
  const BytePosition start = cur_pos();
  input_.advance();
  // The loop context covers the body only; the condition after it is read in a context derived
  // from the enclosing one.
  KUV_TRY(Box<Stmt> body, parse_body(*this, loop_body_ctx(ctx())));
  KUV_TRY_VOID(expect_keyword(Keyword::While));
  KUV_TRY(Box<Expr> test, parse_paren_head(*this));
  // No other terminator is required after the closing parenthesis.
  eat(TokenKind::Semi);
  return union_result_with<Stmt>([&] {
    return kuv_ast::DoWhileStmt{
        .span = span(start), .test = std::move(test), .body = std::move(body)};
  });
}

PResult<Stmt> Parser::parse_while_stmt() {
  KUV_TRY(DepthGuard depth, enter_nesting());
  const BytePosition start = cur_pos();
  input_.advance();
  KUV_TRY(Box<Expr> test, parse_paren_head(*this));
  KUV_TRY(Box<Stmt> body, parse_body(*this, loop_body_ctx(ctx())));
  return union_result_with<Stmt>([&] {
    return kuv_ast::WhileStmt{
        .span = span(start), .test = std::move(test), .body = std::move(body)};
  });
}

PResult<Stmt> Parser::parse_with_stmt() {
  const SourceSpan keyword = input_.cur_span();
  // Reported ahead of the nesting check, so the complaint about the keyword stands even if the
  // rest of the statement fails. Parsing goes on in either case.
  if (syntax().typescript()) emit_err(keyword, SyntaxError::TS2410);
  emit_strict_mode_err(keyword, SyntaxError::WithInStrict);
  KUV_TRY(DepthGuard depth, enter_nesting());
  const BytePosition start = cur_pos();
  input_.advance();
  KUV_TRY(Box<Expr> obj, parse_paren_head(*this));
  Context body_ctx = ctx();
  // parse_return_stmt tests this flag, so a `return` inside the body passes its check wherever the
  // `with` stands.
  body_ctx.in_function = true;
  KUV_TRY(Box<Stmt> body, parse_body(*this, body_ctx));
  return union_result_with<Stmt>([&] {
    return kuv_ast::WithStmt{.span = span(start), .obj = std::move(obj), .body = std::move(body)};
  });
}

PResult<Stmt> Parser::parse_labelled_stmt(kuv_ast::Ident label) {
  KUV_TRY(DepthGuard depth, enter_nesting());
  // The caller has already consumed the label and its colon, so the start comes from the label,
  // not from the current token.
  const BytePosition start = label.span.lo;
  Context body_ctx = ctx();
  // parse_break_continue tests this flag even for a known label, so `a: { break a; }` outside any
  // loop needs it set. `continue_allowed` is left alone.
  body_ctx.break_allowed = true;
  WithCtx guard(*this, body_ctx);

  auto& labels = state_.labels;
  for (const InternedStr& enclosing : labels) {
    // A repeated label is reported but still pushed, so parsing continues and each statement has
    // one entry of its own to remove.
    if (enclosing == label.sym) emit_err(label.span, SyntaxError::duplicate_label(label.sym));
  }
  // Must come before the body is read, since parse_break_continue looks its labels up in this
  // list.
  labels.push_back(label.sym);

  // The lambda keeps a failure in the body from leaving the method early, so the label is taken
  // off the list on that path too.
  auto body = [&]() -> PResult<Stmt> {
    if (is_keyword(Keyword::Function)) {
      // Read directly, as parse_stmt_like without declarations would report the function as
      // DeclNotAllowed. Only strict mode and the generator or async forms are complained about
      // here.
      KUV_TRY(kuv_ast::Decl decl, parser::class_and_fn::parse_fn_decl(*this, {}));
      if (const auto* fn = std::get_if<kuv_ast::FnDecl>(&decl.base())) {
        const SourceSpan fn_span = fn->function->span;
        if (ctx().strict) emit_err(fn_span, SyntaxError::LabelledFunctionInStrict);
        if (fn->function->is_generator || fn->function->is_async) {
          emit_err(fn_span, SyntaxError::LabelledGeneratorOrAsync);
        }
      }
      return union_result_with<Stmt>([&] { return std::move(decl); });
    }
    // No parse_body is needed: the guard above already covers the body.
    return parse_stmt_like<Stmt>(false, false);
  }();

  // The function grammar gives every body a fresh label list, so the list is
  // the one this statement pushed onto.
  auto& after = state_.labels;
  // Removes the first equal entry. In `a: a: x` the inner statement may remove the outer one's
  // entry, but the two are equal, so one remains for the outer statement to remove.
  if (auto it = std::find(after.begin(), after.end(), label.sym); it != after.end())
    after.erase(it);
  if (!body) return std::unexpected(std::move(body.error()));
  // The label is moved only now, because the removal above still compares against its name.
  return union_result_with<Stmt>([&] {
    return kuv_ast::LabeledStmt{
        .span = span(start), .label = std::move(label), .body = Box<Stmt>(std::move(*body))};
  });
}

}  // namespace kuv_parser
