// Operator expressions: binary operators by precedence climbing, the postfix
// TypeScript forms `as`, `as const` and `satisfies`, unary and update
// operators, `await`, the prefix type assertion `<T>x`, and the test whether
// a token can begin an expression.
//
// A chain of operators of one precedence (`a + b + c + ...`) is built in the
// loop of `parse_bin_op_recursively`: a right operand recurses only into
// operators of higher precedence, so the depth of that recursion is bounded by
// the number of precedence levels. The exception is `**`, which groups to the
// right; each `**` and each prefix operator therefore takes one level of the
// nesting limit.
#include "kuv_parser/parser/expr_util.hpp"

namespace kuv_parser {

using kuv_ast::BinaryOp;
using kuv_ast::Box;
using kuv_ast::Expr;
using parser::expr_detail::add_postfix_update;
using parser::expr_detail::boxed;
using parser::expr_detail::get;
using parser::expr_detail::may_continue_binary;
using parser::expr_detail::read_bin_expr;

namespace {

// The precedence of "in" and the relational operators: `as` binds tighter
// than these and looser than shift and additive operators.
constexpr uint8_t kRelationalPrecedence = 7;

bool is_logical_or_and(const Expr& expr) {
  const auto* bin = get<Expr::Kind::Bin>(expr);
  return bin != nullptr && (bin->op == BinaryOp::LogicalOr || bin->op == BinaryOp::LogicalAnd);
}

bool is_nullish(const Expr& expr) {
  const auto* bin = get<Expr::Kind::Bin>(expr);
  return bin != nullptr && bin->op == BinaryOp::NullishCoalescing;
}

// What `UnaryInExp` shows of the left operand.
std::string describe_unary_operand(const Expr& expr) {
  if (const auto* unary = get<Expr::Kind::Unary>(expr)) {
    return std::string("unary '") + std::string(unary->op.as_str()) + "' expression";
  }
  return "await expression";
}

}  // namespace

PResult<Box<Expr>> Parser::parse_bin_expr() {
  return read_bin_expr(*this, [this] { return parse_unary_expr(); });
}

// One step of the climb: the expression built so far and, when an operator was
// taken, the precedence to continue with.
static PResult<std::pair<Box<Expr>, std::optional<uint8_t>>> parse_bin_op_recursively_inner(
    Parser& p, Box<Expr> left, uint8_t min_prec);

PResult<Box<Expr>> Parser::parse_bin_op_recursively(Box<Expr> left, uint8_t min_prec) {
  for (;;) {
    if (!may_continue_binary(input_.cur_token())) return left;
    KUV_TRY(auto step, parse_bin_op_recursively_inner(*this, std::move(left), min_prec));
    Box<Expr> expr = std::move(step.first);
    // Only a node built in this step is examined, so that each mix is
    // reported once.
    if (step.second && is_logical_or_and(*expr) && is_nullish(*get<Expr::Kind::Bin>(*expr)->left)) {
      emit_err(expr->span(), SyntaxError::NullishCoalescingWithLogicalOp);
    }
    if (!step.second) return expr;
    left = std::move(expr);
    min_prec = *step.second;
  }
}

static PResult<std::pair<Box<Expr>, std::optional<uint8_t>>> parse_bin_op_recursively_inner(
    Parser& p, Box<Expr> left, uint8_t min_prec) {
  using Result = std::pair<Box<Expr>, std::optional<uint8_t>>;
  Buffer& in = p.input();
  const bool ts = p.syntax().typescript();

  // Postfix type operators, as many as are written (`x as T as U`): a chain
  // whose links wrap the operand.
  // Both are words, on the operand's line.
  if (ts && in.cur_token() != nullptr && in.cur_token()->is_word() &&
      !in.had_line_break_before_cur()) {
    ChainLinks links(p, ChainLinks::Order::Uncounted);
    while (in.cur_token() != nullptr && in.cur_token()->is_word() &&
           !in.had_line_break_before_cur()) {
      if (min_prec < kRelationalPrecedence && p.is_ident_text("as")) {
        const BytePosition start = left->span().lo;
        p.refuse_escaped_word();
        const Token* next = in.peek();
        links.begin_link();
        if (next != nullptr && next->is_keyword(Keyword::Const)) {
          p.advance();
          p.advance();
          left =
              boxed(p, kuv_ast::TsConstAssertion{.span = p.span(start), .expr = std::move(left)});
        } else {
          KUV_TRY(auto type, p.next_then_parse_ts_type());
          left = boxed(
              p, kuv_ast::TsAsExpr{
                     .span = p.span(start), .expr = std::move(left), .type_ann = std::move(type)});
        }
        KUV_TRY_VOID(links.end_link());
        continue;
      }
      if (p.is_ident_text("satisfies")) {
        const BytePosition start = left->span().lo;
        p.refuse_escaped_word();
        links.begin_link();
        KUV_TRY(auto type, p.next_then_parse_ts_type());
        left = boxed(
            p, kuv_ast::TsSatisfiesExpr{
                   .span = p.span(start), .expr = std::move(left), .type_ann = std::move(type)});
        KUV_TRY_VOID(links.end_link());
        continue;
      }
      break;
    }
  }

  const Token* token = in.cur_token();
  if (token == nullptr) return Result(std::move(left), std::nullopt);
  if (token->is(TokenKind::Error)) {
    auto failed = p.cur_required();
    return std::unexpected(std::move(failed.error()));
  }

  BinaryOp op;
  if (const auto* bin = token->get_if<tok::BinOp>()) {
    op = to_binary_op(bin->op);
  } else if (token->is_keyword(Keyword::InstanceOf)) {
    op = BinaryOp::InstanceOf;
  } else if (token->is_keyword(Keyword::In) && p.ctx().include_in) {
    op = BinaryOp::In;
  } else {
    return Result(std::move(left), std::nullopt);
  }
  const uint8_t prec = op.precedence();
  if (prec <= min_prec) return Result(std::move(left), std::nullopt);

  const SourceSpan op_span = in.cur_span();
  p.advance();

  if (op == BinaryOp::Exp &&
      (left->kind() == Expr::Kind::Unary || left->kind() == Expr::Kind::Await)) {
    return fail(op_span, SyntaxError::unary_in_exp(describe_unary_operand(*left), left->span()));
  }

  // The right operand is read into its result: a box declared first would
  // make a placeholder node only to drop it.
  auto read_right = [&]() -> PResult<Box<Expr>> {
    if (op == BinaryOp::Exp) {
      // Right-associative: each `**` nests one level deeper.
      KUV_TRY(auto depth, p.enter_nesting());
      KUV_TRY(auto operand, p.parse_unary_expr());
      return p.parse_bin_op_recursively(std::move(operand), static_cast<uint8_t>(prec - 1));
    }
    KUV_TRY(auto operand, p.parse_unary_expr());
    return p.parse_bin_op_recursively(std::move(operand), prec);
  };
  KUV_TRY(Box<Expr> right, read_right());

  if (op == BinaryOp::NullishCoalescing) {
    if (is_logical_or_and(*left))
      p.emit_err(left->span(), SyntaxError::NullishCoalescingWithLogicalOp);
    if (is_logical_or_and(*right))
      p.emit_err(right->span(), SyntaxError::NullishCoalescingWithLogicalOp);
  }

  const SourceSpan span(left->span().lo, right->span().hi);
  return Result(
      boxed(p,
            kuv_ast::BinExpr{
                .span = span, .op = op, .left = std::move(left), .right = std::move(right)}),
      min_prec);
}

// Whether `token` may be a prefix operator (or `await`, or the `<` of a
// type assertion); any other token begins a left-hand-side expression.
static bool may_begin_prefix_operator(const Token& token) {
  switch (token.kind()) {
    case TokenKind::BinOp:
    case TokenKind::PlusPlus:
    case TokenKind::MinusMinus:
    case TokenKind::Bang:
    case TokenKind::Tilde:
      return true;
    case TokenKind::Word: {
      const Word& word = *token.word();
      if (!word.is_keyword()) return false;
      const Keyword keyword = word.as_keyword();
      return keyword == Keyword::TypeOf || keyword == Keyword::Void || keyword == Keyword::Delete ||
             keyword == Keyword::Await;
    }
    default:
      return false;
  }
}

PResult<Box<Expr>> Parser::parse_unary_expr() {
  const BytePosition start = cur_pos();
  const Token* token = input_.cur_token();
  if (token == nullptr || token->is(TokenKind::Error)) return parse_lhs_expr();

  if (may_begin_prefix_operator(*token)) {
    // `<T>x` and `<const>x`: with JSX off, `<` in operand position can only
    // open a type assertion; so can `<<`, whose second `<` opens the type
    // parameters of a generic function type (`<<T>(x: T) => T>f`).
    if (syntax().typescript() && !syntax().jsx() && token->is_bin_op(BinOpToken::LShift))
      input_.split_shift_left();
    if (syntax().typescript() && !syntax().jsx() && token->is_bin_op(BinOpToken::Lt)) {
      KUV_TRY(auto depth, enter_nesting());
      advance();
      if (eat_keyword(Keyword::Const)) {
        KUV_TRY_VOID(expect_bin_op(BinOpToken::Gt));
        KUV_TRY(auto operand, parse_unary_expr());
        return boxed(*this,
                     kuv_ast::TsConstAssertion{.span = span(start), .expr = std::move(operand)});
      }
      auto read_type = [this] {
        WithCtx guard = in_type();
        return parse_ts_type();
      };
      KUV_TRY(Box<kuv_ast::TsType> type, read_type());
      KUV_TRY_VOID(expect_bin_op(BinOpToken::Gt));
      KUV_TRY(auto operand, parse_unary_expr());
      return boxed(
          *this, kuv_ast::TsTypeAssertion{
                     .span = span(start), .expr = std::move(operand), .type_ann = std::move(type)});
    }

    if (token->is(TokenKind::PlusPlus) || token->is(TokenKind::MinusMinus)) {
      const kuv_ast::UpdateOp op = token->is(TokenKind::PlusPlus) ? kuv_ast::UpdateOp::PlusPlus
                                                                  : kuv_ast::UpdateOp::MinusMinus;
      KUV_TRY(auto depth, enter_nesting());
      advance();
      KUV_TRY(auto operand, parse_unary_expr());
      check_assign_target(*operand, false);
      return boxed(*this,
                   kuv_ast::UpdateExpr{
                       .span = span(start), .op = op, .prefix = true, .arg = std::move(operand)});
    }

    std::optional<kuv_ast::UnaryOp> unary;
    if (token->is(TokenKind::Bang)) {
      unary = kuv_ast::UnaryOp::Bang;
    } else if (token->is(TokenKind::Tilde)) {
      unary = kuv_ast::UnaryOp::Tilde;
    } else if (token->is_bin_op(BinOpToken::Add)) {
      unary = kuv_ast::UnaryOp::Plus;
    } else if (token->is_bin_op(BinOpToken::Sub)) {
      unary = kuv_ast::UnaryOp::Minus;
    } else if (token->is_keyword(Keyword::TypeOf)) {
      unary = kuv_ast::UnaryOp::TypeOf;
    } else if (token->is_keyword(Keyword::Void)) {
      unary = kuv_ast::UnaryOp::Void;
    } else if (token->is_keyword(Keyword::Delete)) {
      unary = kuv_ast::UnaryOp::Delete;
    }
    if (unary) {
      KUV_TRY(auto depth, enter_nesting());
      advance();
      const BytePosition operand_start = cur_pos();
      auto operand = parse_unary_expr();
      if (!operand) {
        // The operator stays; its missing operand is reported and replaced,
        // unless the nesting limit refused it (see `read_bin_expr_from`).
        if (is_nesting_too_deep(operand.error()))
          return std::unexpected(std::move(operand.error()));
        emit_error(std::move(operand.error()));
        const BytePosition at(operand_start.value > 0 ? operand_start.value - 1 : 0);
        operand = boxed(*this, kuv_ast::Invalid{.span = SourceSpan(at, at)});
      }
      if (*unary == kuv_ast::UnaryOp::Delete) {
        const Expr& arg = **operand;
        if (arg.kind() == Expr::Kind::Ident) emit_strict_mode_err(arg.span(), SyntaxError::TS1102);
        if (syntax().typescript()) {
          const Expr& inner = parser::expr_detail::unwrap_parens(arg);
          bool property = inner.kind() == Expr::Kind::Member;
          if (const auto* chain = get<Expr::Kind::OptChain>(inner)) {
            property = chain->base.index() == 0;  // a member access, not a call
          }
          if (!property) emit_err(inner.span(), SyntaxError::TS2703);
        }
      }
      return boxed(
          *this, kuv_ast::UnaryExpr{.span = span(start), .op = *unary, .arg = std::move(*operand)});
    }

    if (token->is_keyword(Keyword::Await)) return parse_await_expr();
  }

  KUV_TRY(auto expr, parse_lhs_expr());
  add_postfix_update(*this, expr);
  return expr;
}

PResult<Box<Expr>> Parser::parse_await_expr() {
  const BytePosition start = cur_pos();
  advance();
  if (is_bin_op(BinOpToken::Mul)) return fail(input_.cur_span(), SyntaxError::AwaitStar);

  const SourceSpan await_span = span(start);
  const Context c = ctx();
  const Token* token = input_.cur_token();
  const bool nothing_follows = token == nullptr || is(TokenKind::RParen) ||
                               is(TokenKind::RBracket) || is(TokenKind::RBrace) ||
                               is(TokenKind::Semi) || input_.had_line_break_before_cur();
  const bool as_identifier = !c.in_async && (nothing_follows || is(TokenKind::Comma));
  if (as_identifier) {
    if (c.module) emit_err(await_span, SyntaxError::InvalidIdentInAsync);
    return boxed(
        *this, kuv_ast::Ident{.span = await_span, .sym = InternedStr("await"), .optional = false});
  }

  if (c.in_function && !c.in_async) emit_err(input_.cur_span(), SyntaxError::AwaitInFunction);
  if (c.in_parameters && !c.in_function) emit_err(await_span, SyntaxError::AwaitParamInAsync);
  KUV_TRY(auto depth, enter_nesting());
  KUV_TRY(auto operand, parse_unary_expr());
  return boxed(*this, kuv_ast::AwaitExpr{.span = span(start), .arg = std::move(operand)});
}

PResult<bool> Parser::is_start_of_expr() {
  const Token* token = input_.cur_token();
  if (token == nullptr) return false;
  if (token->is(TokenKind::Error)) {
    auto failed = cur_required();
    return std::unexpected(std::move(failed.error()));
  }
  switch (token->kind()) {
    case TokenKind::Word: {
      const Word& word = *token->word();
      switch (word.kind()) {
        case Word::Kind::Null:
        case Word::Kind::True:
        case Word::Kind::False:
          return true;
        case Word::Kind::Ident:
          return !ctx().is_reserved_word(word.cow());
        case Word::Kind::Keyword:
          break;
      }
      switch (word.as_keyword()) {
        case Keyword::This:
        case Keyword::Super:
        case Keyword::Function:
        case Keyword::Class:
        case Keyword::New:
        case Keyword::TypeOf:
        case Keyword::Void:
        case Keyword::Delete:
        case Keyword::Await:
        case Keyword::Yield:
          return true;
        case Keyword::Let:
          return !ctx().is_reserved_word(KnownWord("let").sym());
        case Keyword::Import: {
          const Token* next = input_.peek();
          return next != nullptr && (next->is(TokenKind::LParen) || next->is(TokenKind::Dot) ||
                                     next->is_bin_op(BinOpToken::Lt));
        }
        default:
          return false;
      }
    }
    case TokenKind::Num:
    case TokenKind::BigInt:
    case TokenKind::Str:
    case TokenKind::Regex:
    case TokenKind::BackQuote:
    case TokenKind::LParen:
    case TokenKind::LBracket:
    case TokenKind::LBrace:
    case TokenKind::Bang:
    case TokenKind::Tilde:
    case TokenKind::PlusPlus:
    case TokenKind::MinusMinus:
      return true;
    case TokenKind::BinOp: {
      const BinOpToken op = token->get_if<tok::BinOp>()->op;
      return op == BinOpToken::Add || op == BinOpToken::Sub || op == BinOpToken::Lt;
    }
    case TokenKind::Hash: {
      const Token* next = input_.peek();
      return next != nullptr && next->is_word();
    }
    default:
      return false;
  }
}

}  // namespace kuv_parser
