// The upper layer of the expression grammar: comma sequences, assignment
// expressions with their target checks, conditionals, `yield`, and the
// TypeScript generic arrow `<T>(x) => x`. Every other grammar reads its
// expressions through `parse_expr` and `parse_assignment_expr`.
#include "kuv_parser/parser/expr_util.hpp"
#include "kuv_parser/parser/pat.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using parser::expr_detail::boxed;
using parser::expr_detail::get;
using parser::expr_detail::is_ident_word;

PResult<Box<Expr>> Parser::parse_expr() {
  KUV_TRY(auto first, parse_assignment_expr());
  if (!is(TokenKind::Comma)) return first;

  const BytePosition start = first->span().lo;
  std::vector<Box<Expr>> exprs;
  exprs.push_back(std::move(first));
  while (eat(TokenKind::Comma)) {
    KUV_TRY(auto next, parse_assignment_expr());
    exprs.push_back(std::move(next));
  }
  return boxed(*this, kuv_ast::SeqExpr{.span = span(start), .exprs = std::move(exprs)});
}

namespace {

// Whether `token` ends an expression that is a lone operand: no layer of the
// expression grammar continues one at `,`, `)`, `;`, `]`, `}` or `:`.
bool ends_lone_operand(const Token& token) {
  switch (token.kind()) {
    case TokenKind::Comma:
    case TokenKind::RParen:
    case TokenKind::Semi:
    case TokenKind::RBracket:
    case TokenKind::RBrace:
    case TokenKind::Colon:
      return true;
    default:
      return false;
  }
}

enum class LoneOperand : uint8_t { None, Literal, Ident };

// The commonest assignment expression is a lone identifier or literal, as
// an argument, an element, a value or a statement's end, or one that begins
// with an identifier. Every layer down to the primary expression would test
// the token and pass it down, and the result up, unchanged, so such an
// expression is read at the top with what those layers record for it.
//
// A literal is taken so only when it is alone, which the token after it
// shows; that token is peeked only once the operand is known to be one whose
// general path never looks at the lexer's token contexts: peeking moves them
// past that token, and the general path for a reserved word reads them. An
// identifier needs no peek: `parse_assignment_expr_at_ident` does the work
// of every layer for it, and a lone one passes their tests at once.
LoneOperand lone_operand_at(Parser& p, const Token& token) {
  if (const Word* word = token.word()) {
    if (word->is_ident()) {
      // Words that some context reserves take the general path, and so does
      // `async`, which may begin an arrow or a function whatever follows it.
      return parser::expr_detail::is_plain_ident_word(*word) ? LoneOperand::Ident
                                                             : LoneOperand::None;
    }
    if (word->is_keyword()) return LoneOperand::None;
    // `null`, `true` or `false`
  } else if (!token.is(TokenKind::Str) && !token.is(TokenKind::Num)) {
    return LoneOperand::None;
  }
  const Token* next = p.input().peek();
  if (next == nullptr || !ends_lone_operand(*next)) return LoneOperand::None;
  return LoneOperand::Literal;
}

// The assignment expression at a JSX tag start under TypeScript syntax,
// where it may also be a generic arrow. Kept out of line, as are the other
// rare forms below: their guards and attempts would make every entry to the
// common path save and restore registers for them.
[[gnu::noinline]] PResult<Box<Expr>> parse_assignment_expr_at_tag(Parser& p) {
  KUV_TRY(auto attempt, p.speculate_once(parser::FailedAttempts::Site::JsxTagStart,
                                         [](Parser& q) -> PResult<std::optional<Box<Expr>>> {
                                           KUV_TRY(auto expr, q.parse_assignment_expr_base());
                                           return std::optional<Box<Expr>>(std::move(expr));
                                         }));
  if (attempt) return std::move(*attempt);
  // The lexer pushed two JSX contexts for the tag start; they go with it.
  TokenContexts contexts = p.input().iter().token_context();
  contexts.pop();
  contexts.pop();
  p.input().iter().set_token_context(std::move(contexts));
  return p.parse_assignment_expr_base();
}

// Whether `token`, just after the `(` of a generic arrow's parameters, shows
// that the list is not one: no parameter begins with an operator, a bracket
// other than `[` or `{`, or a literal.
bool cannot_begin_arrow_param(const Token* token) {
  if (token == nullptr) return false;
  switch (token->kind()) {
    case TokenKind::BinOp:
    case TokenKind::LParen:
    case TokenKind::Bang:
    case TokenKind::Tilde:
    case TokenKind::PlusPlus:
    case TokenKind::MinusMinus:
    case TokenKind::Num:
    case TokenKind::BigInt:
    case TokenKind::Str:
    case TokenKind::BackQuote:
      return true;
    default:
      return false;
  }
}

// Whether the tokens from the current `<` read `< word > (` and then a token
// that cannot begin a parameter: `<any>(<any>(a))`, a type assertion. Read
// token by token and put back, which costs a few tokens where the attempt at
// a generic arrow would set up, read a type-parameter list and fail.
// Nothing read here is kept: errors the lexer records on the way are cut
// back, and comments stay buffered as they were.
bool reads_as_assertion_of_list(Parser& p) {
  Buffer& in = p.input();
  thread_local Buffer::Mark mark;
  in.save(mark);
  RecordedErrors& errors = in.iter().recorded_errors();
  const size_t errors_before = errors.errors().size();
  const size_t module_errors_before = errors.module_errors().size();
  in.iter().set_comment_delivery(false);
  in.advance();  // <
  in.advance();  // the word, peeked by the caller
  const Token* token = in.cur_token();
  bool assertion = token != nullptr && token->is_bin_op(BinOpToken::Gt);
  if (assertion) {
    in.advance();
    token = in.cur_token();
    assertion = token != nullptr && token->is(TokenKind::LParen) &&
                cannot_begin_arrow_param(in.peek());
  }
  in.restore(mark);
  errors.truncate(errors_before, module_errors_before);
  return assertion;
}

// `<T>(x) => x` at a `<` or a JSX tag start: tried only where a word follows,
// the one shape in which a type-parameter list can begin. None when it is
// not one.
[[gnu::noinline]] PResult<std::optional<Box<Expr>>> try_generic_arrow(Parser& p) {
  const Token* next = p.input().peek();
  if (next == nullptr || !(next->is_word() || next->is(TokenKind::JSXName)))
    return std::optional<Box<Expr>>();
  if (p.input().cur_token()->is_bin_op(BinOpToken::Lt) && next->is_word() &&
      reads_as_assertion_of_list(p))
    return std::optional<Box<Expr>>();
  KUV_TRY(auto depth, p.enter_nesting());
  Context no_colon = p.ctx();
  no_colon.set_expect_colon(false);
  WithCtx guard(p, no_colon);
  return p.speculate_once(
      parser::FailedAttempts::Site::GenericArrow,
      [](Parser& q) -> PResult<std::optional<Box<Expr>>> {
        if (q.is(TokenKind::JSXTagStart)) {
          TokenContexts contexts = q.input().iter().token_context();
          if (contexts.current_is(TokenContext::JSXOpeningTag)) {
            contexts.pop();
            contexts.pop();
            q.input().iter().set_token_context(std::move(contexts));
          }
        }
        auto read_params = [&q] {
          WithCtx type_guard = q.in_type();
          return q.ts_in_no_context([](Parser& r) { return r.parse_ts_type_params(false, false); });
        };
        KUV_TRY(Box<kuv_ast::TsTypeParamDecl> params, read_params());
        // `<T>(<U>(...))` is a type assertion: failing at its first item
        // keeps the attempt from reading the whole list (and every attempt
        // nested in it) only to find no `=>` after it, before the list is
        // read again as the assertion's operand.
        // Its error is never shown, so it names no token.
        if (q.is(TokenKind::LParen) && cannot_begin_arrow_param(q.input().peek()))
          return fail(q.input().cur_span(), SyntaxError::TS1005);
        KUV_TRY(auto expr, q.parse_assignment_expr_base());
        auto* arrow_expr = get<Expr::Kind::Arrow>(*expr);
        if (arrow_expr == nullptr) return std::unexpected(q.unexpected("("));
        arrow_expr->span = SourceSpan(params->span.lo, arrow_expr->span.hi);
        arrow_expr->type_params = std::move(params);
        return std::optional<Box<Expr>>(std::move(expr));
      });
}

// `yield` and its argument, at the keyword inside a generator.
[[gnu::noinline]] PResult<Box<Expr>> parse_yield_expr(Parser& p, Context outer) {
  const BytePosition start = p.cur_pos();
  p.advance();
  if (outer.in_parameters && !outer.in_function) {
    return fail(p.span(start), SyntaxError::YieldParamInGen);
  }
  bool has_arg = false;
  bool delegate = false;
  const Token* token = p.input().cur_token();
  if (token == nullptr || p.is(TokenKind::Semi) || p.is(TokenKind::RBrace) ||
      p.input().had_line_break_before_cur()) {
    has_arg = false;
  } else if (token->is_bin_op(BinOpToken::Mul)) {
    p.advance();
    delegate = true;
    has_arg = true;
  } else if (token->is_bin_op(BinOpToken::Div) ||
             token->is_assign_op(kuv_ast::AssignOp::DivAssign)) {
    has_arg = true;
  } else if (token->is(TokenKind::Error)) {
    auto failed = p.cur_required();
    return std::unexpected(std::move(failed.error()));
  } else {
    has_arg = token->starts_expr();
  }
  if (!has_arg)
    return boxed(p,
                 kuv_ast::YieldExpr{.span = p.span(start), .arg = std::nullopt, .delegate = false});

  const SourceSpan label = p.span(start);
  KUV_TRY(auto depth, p.enter_nesting());
  auto arg = p.parse_assignment_expr();
  if (!arg) {
    Error inner = std::move(arg.error());
    const SourceSpan at = inner.span();
    return fail(at, SyntaxError::with_label(std::move(inner), label,
                                            "Tried to parse an argument of yield"));
  }
  return boxed(
      p, kuv_ast::YieldExpr{.span = p.span(start), .arg = std::move(*arg), .delegate = delegate});
}

}  // namespace

Context parser::expr_detail::cond_cons_ctx(Context c) {
  c.include_in = true;
  c.in_conditional = true;
  c.set_expect_colon(true);
  return c;
}

PResult<Box<Expr>> parser::expr_detail::parse_cond_cons(Parser& p) {
  WithCtx guard(p, cond_cons_ctx(p.ctx()));
  return p.parse_assignment_expr();
}

PResult<Box<Expr>> parser::expr_detail::parse_cond_alt(Parser& p, bool expect_colon) {
  Context c = p.ctx();
  c.in_conditional = true;
  c.set_expect_colon(expect_colon);
  WithCtx guard(p, c);
  return p.parse_assignment_expr();
}

namespace {

// The conditional's branches after its test `test` (starting at `start`),
// at the `?`.
[[gnu::noinline]] PResult<Box<Expr>> parse_cond_branches(Parser& p, BytePosition start,
                                                         Box<Expr> test) {
  KUV_TRY(auto depth, p.enter_nesting());
  p.advance();
  Parser::ConsSlot slot{.start = p.cur_pos(),
                        .ctx = parser::expr_detail::cond_cons_ctx(p.ctx()),
                        .alt_include_in = p.ctx().include_in,
                        .alt = std::nullopt};
  struct SlotScope {
    Parser& p;
    Parser::ConsSlot* outer;
    ~SlotScope() { p.cons_slot = outer; }
  } scope{p, std::exchange(p.cons_slot, &slot)};
  KUV_TRY(auto cons, parser::expr_detail::parse_cond_cons(p));
  p.cons_slot = scope.outer;
  if (slot.alt) {
    Box<Expr> alt = std::move(*slot.alt);
    const SourceSpan cond_span(start, alt->span().hi);
    return boxed(p, kuv_ast::CondExpr{.span = cond_span,
                                      .test = std::move(test),
                                      .cons = std::move(cons),
                                      .alt = std::move(alt)});
  }
  KUV_TRY_VOID(p.expect(TokenKind::Colon));
  KUV_TRY(auto alt, parser::expr_detail::parse_cond_alt(p, false));
  const SourceSpan cond_span(start, alt->span().hi);
  return boxed(p, kuv_ast::CondExpr{.span = cond_span,
                                    .test = std::move(test),
                                    .cons = std::move(cons),
                                    .alt = std::move(alt)});
}

// What follows the conditional-or-lower expression `cond` (starting at
// `start`) in an assignment expression.
inline PResult<Box<Expr>> finish_assignment_expr_tail(Parser& p, BytePosition start,
                                                      Box<Expr> cond) {
  if (cond->kind() == Expr::Kind::Arrow) return cond;
  if (p.is(TokenKind::QuestionMark)) {
    KUV_TRY(cond, parse_cond_branches(p, start, std::move(cond)));
  }

  switch (cond->kind()) {
    case Expr::Kind::Arrow:
    case Expr::Kind::Unary:
    case Expr::Kind::Update:
    case Expr::Kind::Bin:
    case Expr::Kind::Cond:
      return cond;
    default:
      break;
  }
  const Token* next = p.input().cur_token();
  if (next == nullptr || !next->is(TokenKind::AssignOp)) return cond;
  return p.finish_assignment_expr(start, std::move(cond));
}

}  // namespace

PResult<Box<Expr>> Parser::parse_assignment_expr() {
  if (const Token* token = input_.cur_token(); token != nullptr) {
    switch (lone_operand_at(*this, *token)) {
      case LoneOperand::Literal:
        state_.potential_arrow_start.reset();
        return parser::expr_detail::parse_lit_expr(*this);
      case LoneOperand::Ident:
        return parser::expr_detail::parse_assignment_expr_at_ident(*this);
      case LoneOperand::None:
        break;
    }
    if (parser::expr_detail::begins_plain_primary(*token))
      return parser::expr_detail::parse_assignment_expr_at_primary(*this);
    if (token->is(TokenKind::JSXTagStart) && syntax().typescript() && syntax().jsx())
      return parse_assignment_expr_at_tag(*this);
  }
  return parse_assignment_expr_base();
}

PResult<Box<Expr>> Parser::parse_assignment_expr_base() {
  const Context outer = ctx();

  if ((is_bin_op(BinOpToken::Lt) || is(TokenKind::JSXTagStart)) && syntax().typescript()) {
    KUV_TRY(auto arrow, try_generic_arrow(*this));
    if (arrow) return std::move(*arrow);
  }

  if (outer.in_generator && is_keyword(Keyword::Yield)) return parse_yield_expr(*this, outer);

  KUV_TRY(const Token* token, cur_required());
  const BytePosition start = cur_pos();
  const Word* word = token->word();
  if (token->is(TokenKind::LParen) ||
      (word != nullptr && (word->is_ident() || word->is_keyword(Keyword::Yield)))) {
    state_.potential_arrow_start = start;
  } else {
    state_.potential_arrow_start.reset();
  }

  // The binary layer inlined: `parse_bin_expr` with its frame saved.
  KUV_TRY(auto cond,
          parser::expr_detail::read_bin_expr(*this, [this] { return parse_unary_expr(); }));
  return finish_assignment_expr_tail(*this, start, std::move(cond));
}

PResult<Box<Expr>> parser::expr_detail::finish_assignment_expr_base(Parser& p, BytePosition start,
                                                                    Box<Expr> cond) {
  return finish_assignment_expr_tail(p, start, std::move(cond));
}

PResult<Box<Expr>> Parser::finish_assignment_expr(BytePosition start, Box<Expr> left) {
  const Token* token = input_.cur_token();
  if (token == nullptr) return left;
  const auto* assign = token->get_if<tok::AssignOp>();
  if (assign == nullptr) return left;
  const kuv_ast::AssignOp op = assign->op;

  // The target is made in its result: a default one would hold a
  // placeholder node only to drop it.
  auto make_target = [&]() -> PResult<kuv_ast::PatOrExpr> {
    if (op == kuv_ast::AssignOp::Assign) {
      KUV_TRY(auto pat,
              reparse_expr_as_pat(parser::expr::PatternRole::AssignmentPattern, std::move(left)));
      return kuv_ast::PatOrExpr(Box<kuv_ast::Pat>(std::move(pat)));
    }
    const bool ts = syntax().typescript();
    if (!ExprExt::is_valid_simple_assignment_target(*left, ctx().strict)) {
      emit_err(left->span(), ts ? SyntaxError::TS2406 : SyntaxError::NotSimpleAssign);
    }
    if (ts && (is_ident_word(*left, "eval") || is_ident_word(*left, "arguments"))) {
      emit_strict_mode_err(left->span(), SyntaxError::TS1100);
    }
    return kuv_ast::PatOrExpr(std::move(left));
  };
  KUV_TRY(kuv_ast::PatOrExpr target, make_target());

  advance();
  KUV_TRY(auto depth, enter_nesting());
  KUV_TRY(auto right, parse_assignment_expr());
  return boxed(
      *this,
      kuv_ast::AssignExpr{
          .span = span(start), .op = op, .left = std::move(target), .right = std::move(right)});
}

void Parser::check_assign_target(const Expr& expr, bool deny_call) {
  const bool valid = ExprExt::is_valid_simple_assignment_target(expr, ctx().strict);
  if (!valid) emit_err(expr.span(), SyntaxError::TS2406);

  if (!syntax().typescript() || syntax().skip_recoverable_errors()) return;
  if (is_ident_word(expr, "eval") || is_ident_word(expr, "arguments")) {
    emit_strict_mode_err(expr.span(), SyntaxError::TS1100);
    return;
  }
  if (valid) return;
  const Expr& inner = parser::expr_detail::unwrap_parens(expr);
  switch (inner.kind()) {
    case Expr::Kind::Bin:
    case Expr::Kind::Lit:
      return;
    case Expr::Kind::Call:
      if (!deny_call) return;
      break;
    default:
      break;
  }
  emit_err(expr.span(), SyntaxError::TS2406);
}

}  // namespace kuv_parser
