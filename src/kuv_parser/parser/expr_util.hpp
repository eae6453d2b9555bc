// Small helpers shared by the expression grammar files: failure propagation
// for `PResult`, boxing, and typed access to expression variants.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "kuv_parser/parser/parser.hpp"

#define KUV_EXPR_CONCAT_INNER(a, b) a##b
#define KUV_EXPR_CONCAT(a, b) KUV_EXPR_CONCAT_INNER(a, b)

// `KUV_TRY(auto x, parse_foo());` declares x from a successful result and
// returns the failure from the enclosing function otherwise. The result ends
// with the statement: held to the end of the enclosing scope, it would be
// tested for an error to drop at every later return.
#define KUV_TRY(decl, expr)                                             \
  decl = ({                                                             \
    auto kuv_try_ = (expr);                                             \
    if (!kuv_try_) return std::unexpected(std::move(kuv_try_.error())); \
    std::move(*kuv_try_);                                               \
  })

// For results whose value is not needed (`PResult<void>` and the like).
#define KUV_TRY_VOID(expr)                                                        \
  do {                                                                            \
    auto kuv_try_void_ = (expr);                                                  \
    if (!kuv_try_void_) return std::unexpected(std::move(kuv_try_void_.error())); \
  } while (false)

namespace kuv_parser::parser::expr_detail {

using kuv_ast::Box;
using kuv_ast::Expr;

// The position in the tree union `Union` of the variant that holds a
// `Node`, in place or boxed.
template <class Union, class Node, size_t I = 0>
constexpr size_t union_index() {
  using Alt = std::variant_alternative_t<I, typename Union::Base>;
  if constexpr (std::is_same_v<Alt, Node> || std::is_same_v<Alt, Box<Node>>) {
    return I;
  } else {
    return union_index<Union, Node, I + 1>();
  }
}
template <class Node>
constexpr size_t expr_index() {
  return union_index<Expr, Node>();
}

// A boxed expression holding `node`, which is built into the box's storage
// with one move: no `Expr` is made on the way and moved after it.
template <class Node>
Box<Expr> boxed(Parser& p, Node&& node) {
  constexpr size_t index = expr_index<std::remove_cvref_t<Node>>();
  return Box<Expr>::make_at(p.node_cursor(), std::in_place_index<index>, std::forward<Node>(node));
}

// A boxed expression holding the node `make()` returns, built straight into
// the box's storage: not even the node is moved, and a node written as a
// designated initializer in `make` has its fields built in place too. This
// matters for nodes whose fields are unions (callees, member names), whose
// moves are calls.
template <class Make>
Box<Expr> boxed_with(Parser& p, Make&& make) {
  using Node = std::invoke_result_t<Make&>;
  // Converting to the node runs `make`, whose result initializes the
  // variant's storage directly.
  struct Emplace {
    Make& make;
    operator Node() const { return make(); }
  };
  return Box<Expr>::make_at(p.node_cursor(), std::in_place_index<expr_index<Node>()>,
                            Emplace{make});
}

template <Expr::Kind K>
auto* get(Expr& expr) {
  return kuv_ast::get_node_if<static_cast<size_t>(K)>(&expr.base());
}

template <Expr::Kind K>
const auto* get(const Expr& expr) {
  return kuv_ast::get_node_if<static_cast<size_t>(K)>(&expr.base());
}

inline bool is_ident_named(const Expr& expr, std::string_view name) {
  const auto* id = get<Expr::Kind::Ident>(expr);
  return id != nullptr && id->sym == name;
}
// The same for a known word, by its interned handle: the name's text is not
// read (for most names that read would be a cache miss).
inline bool is_ident_word(const Expr& expr, KnownWord word) {
  const auto* id = get<Expr::Kind::Ident>(expr);
  return id != nullptr && word.is(id->sym);
}

// The expression inside any number of parentheses.
inline const Expr& unwrap_parens(const Expr& expr) {
  const Expr* cur = &expr;
  while (const auto* paren = get<Expr::Kind::Paren>(*cur)) cur = &*paren->expr;
  return *cur;
}

// Whether `word` is an identifier that no reserved-word class names and not
// `async`: as an expression it can only be an identifier reference (or the
// parameter of an arrow), whatever the context.
inline bool is_plain_ident_word(const Word& word) {
  return word.is_ident() && reserved_class(word.cow()) == ReservedClass::None &&
         !KnownWord("async").is(word.cow());
}
// `x => ...` after the parameter `ident` (spanning from `start`), at the `=>`.
PResult<Box<Expr>> parse_single_param_arrow(Parser& p, BytePosition start, kuv_ast::Ident ident);

// The identifier reference at the current word, one for which
// `is_plain_ident_word` holds (the commonest primary expression), or the
// arrow `x => ...` it begins when `arrow_allowed`. Of the checks
// `parse_ident` makes only `static` and `arguments` can apply to such a word,
// and no context makes it a keyword, so it is read without them and built
// straight into its box. Inlined where identifiers are read the most;
// `parse_plain_ident_ref` is the same out of line.
[[gnu::always_inline]] inline PResult<Box<Expr>> read_plain_ident_ref(Parser& p,
                                                                      bool arrow_allowed) {
  Buffer& in = p.input();
  const TokenAndSpan& cur = *in.cur();
  const InternedStr sym = cur.token.word()->cow();
  const SourceSpan word_span = cur.span;
  const BytePosition start = word_span.lo;
  p.advance();
  if (KnownWord("static").is(sym)) {
    p.emit_strict_mode_err(word_span, SyntaxError::invalid_ident_in_strict(sym));
  }
  if (p.ctx().in_class_field && KnownWord("arguments").is(sym)) {
    p.emit_err(word_span, SyntaxError::ArgumentsInClassField);
  }
  const SourceSpan ident_span = p.span(start);
  if (arrow_allowed && p.is(TokenKind::Arrow) && !in.had_line_break_before_cur()) {
    return parse_single_param_arrow(
        p, start, kuv_ast::Ident{.span = ident_span, .sym = sym, .optional = false});
  }
  return boxed_with(
      p, [&] { return kuv_ast::Ident{.span = ident_span, .sym = sym, .optional = false}; });
}
PResult<Box<Expr>> parse_plain_ident_ref(Parser& p, bool arrow_allowed);
// Whether an arrow may begin at the current token.
inline bool arrow_allowed_here(Parser& p) { return p.state().potential_arrow_start == p.cur_pos(); }

// The literal at the current token as an expression, built in its box.
PResult<Box<Expr>> parse_lit_expr(Parser& p);

// The assignment expression at such a word. The layers between the
// assignment expression and the left-hand side would each only pass the word
// down and the result up; this reads it with their work for it and without
// their frames.
PResult<Box<Expr>> parse_assignment_expr_at_ident(Parser& p);
// Whether only a primary expression can begin at `token`, one that no layer
// above the left-hand side does anything with before it is read: `(`, `[`,
// `{`, a template or `this`.
inline bool begins_plain_primary(const Token& token) {
  switch (token.kind()) {
    case TokenKind::LParen:
    case TokenKind::LBracket:
    case TokenKind::LBrace:
    case TokenKind::BackQuote:
      return true;
    default:
      return token.is_keyword(Keyword::This);
  }
}
// The assignment expression at such a token, read like the one at an
// identifier: with the layers' work and without their frames.
PResult<Box<Expr>> parse_assignment_expr_at_primary(Parser& p);
// The middle branch of a conditional, after its `?`: `in` is allowed there
// whatever the context, and a `:` must end it.
PResult<Box<Expr>> parse_cond_cons(Parser& p);
// The context of a conditional's consequent, in the conditional's `c`.
Context cond_cons_ctx(Context c);
// The last branch of a conditional, after its `:`, read with the context's
// `expect_colon_for_conditional` set to `expect_colon`.
PResult<Box<Expr>> parse_cond_alt(Parser& p, bool expect_colon);
// What follows the conditional-or-lower expression `cond` (starting at
// `start`) in an assignment expression: a conditional's branches and an
// assignment.
PResult<Box<Expr>> finish_assignment_expr_base(Parser& p, BytePosition start, Box<Expr> cond);

// Whether the climb of binary operators may go on at `token`: only an
// operator (a word like `in`, `instanceof`, `as` or `satisfies`, or a
// binary-operator token) continues it, and a lexing error is reported by
// the climb.
inline bool may_continue_binary(const Token* token) {
  return token != nullptr &&
         (token->is(TokenKind::BinOp) || token->is(TokenKind::Word) || token->is(TokenKind::Error));
}

// `read_bin_expr` with the context's `include_in` as it was before the
// operand was read.
template <class ReadOperand>
PResult<Box<Expr>> read_bin_expr_from(Parser& p, bool include_in, ReadOperand&& read_operand) {
  // The chains of `as` and `satisfies` count the height of the operands
  // before them, not of what came before the expression.
  HeightScope height(p);
  PResult<Box<Expr>> left = read_operand();
  if (!left) {
    // A missing left operand in front of a binary operator is reported and
    // replaced, so that the operator and its right side still parse.
    Error dropped = std::move(left.error());
    // At the end of the input no operator can follow: the operand's own error
    // says more than a bare end-of-input would. An operand refused by the
    // nesting limit is not missing: read on, the operator's side would
    // meet the limit again.
    if (p.input().cur_token() == nullptr || Parser::is_nesting_too_deep(dropped))
      return std::unexpected(std::move(dropped));
    KUV_TRY(const Token* token, p.cur_required());
    const bool is_operator = token->is(TokenKind::BinOp) ||
                             token->is_keyword(Keyword::InstanceOf) ||
                             (include_in && token->is_keyword(Keyword::In));
    if (!is_operator) return std::unexpected(std::move(dropped));
    p.emit_err(p.input().cur_span(), SyntaxError::TS1109);
    left = boxed(p, kuv_ast::Invalid{.span = dropped.span()});
  }
  if ((*left)->kind() == Expr::Kind::Arrow) return std::move(*left);
  if (!may_continue_binary(p.input().cur_token())) return std::move(*left);
  return p.parse_bin_op_recursively(std::move(*left), 0);
}

// The binary expression whose first operand `read_operand()` reads. Shared by
// the general path and the one at an identifier, each inlining its operand.
template <class ReadOperand>
PResult<Box<Expr>> read_bin_expr(Parser& p, ReadOperand&& read_operand) {
  return read_bin_expr_from(p, p.ctx().include_in, read_operand);
}

// Wraps `expr`, the left-hand-side expression of a unary expression, in the
// postfix `++` or `--` that follows it on its line.
[[gnu::always_inline]] inline void add_postfix_update(Parser& p, Box<Expr>& expr) {
  if (expr->kind() == Expr::Kind::Arrow) return;
  if ((!p.is(TokenKind::PlusPlus) && !p.is(TokenKind::MinusMinus)) ||
      p.input().had_line_break_before_cur())
    return;
  const kuv_ast::UpdateOp op =
      p.is(TokenKind::PlusPlus) ? kuv_ast::UpdateOp::PlusPlus : kuv_ast::UpdateOp::MinusMinus;
  p.check_assign_target(*expr, false);
  p.advance();
  const SourceSpan update_span(expr->span().lo, p.last_pos());
  expr = boxed(p, kuv_ast::UpdateExpr{
                      .span = update_span, .op = op, .prefix = false, .arg = std::move(expr)});
}

// The error of a failed result, moved out.
template <class T>
Error take_error(PResult<T>& result) {
  return std::move(result.error());
}

}  // namespace kuv_parser::parser::expr_detail
