// Operator folding: unary, binary, logical and conditional expressions whose
// results are known are replaced by them, after their operands have been
// simplified. What an operand did beyond giving its value stays in front of
// the result.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_transforms_optimization/simplify/expr.hpp"
#include "kuv_transforms_optimization/simplify/expr_nodes.hpp"
#include "kuv_utils/node_access.hpp"

namespace kuv_transforms_optimization {

using kuv_ast::BinaryOp;
using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::build::boxed;
using kuv_utils::as;
using kuv_utils::as_mut;
using kuv_utils::BoolValue;
using kuv_utils::ExprExt;
using kuv_utils::NumValue;

namespace {

// Every node the folds in here create carries the span of the expression it replaces, so callers
// pass a span they copied before the old node is overwritten.
Expr bool_lit(bool b, kuv_common::SourceSpan span) {
  return Expr(kuv_ast::Lit(kuv_ast::Bool{.span = span, .value = b}));
}

Expr str_lit(std::string_view text, kuv_common::SourceSpan span) {
  return Expr(kuv_ast::Lit(
      kuv_ast::Str{.span = span, .value = kuv_common::InternedStr(text), .raw = std::nullopt}));
}

// Gives null both for an expression that is no literal and for a literal of another kind, so
// callers use the result itself as the test.
const kuv_ast::Str* as_str_lit(const Expr& e) {
  const auto* lit = as<kuv_ast::Lit>(e);
  return lit != nullptr ? as<kuv_ast::Str>(*lit) : nullptr;
}

// Builds `(first, second)`. A sequence runs its operands left to right and yields the last, so the
// operand kept only for its effects goes first and the result goes second.
Expr pair_seq(kuv_common::SourceSpan span, Box<Expr> first, Box<Expr> second) {
  std::vector<Box<Expr>> exprs;
  exprs.push_back(std::move(first));
  exprs.push_back(std::move(second));
  return simplify_nodes::seq(span, std::move(exprs));
}

// The `typeof` answer told by the operand's form alone.
std::optional<std::string_view> typeof_name(const Expr& e) {
  switch (e.kind()) {
    case Expr::Kind::Array:
    case Expr::Kind::Object:
      return "object";
    case Expr::Kind::Fn:
      return "function";
    case Expr::Kind::Unary:
      // `void` yields undefined whatever its operand is, so the operand is not looked at here;
      // fold_unary has already ruled out side effects in it.
      if (as<kuv_ast::UnaryExpr>(e)->op == kuv_ast::UnaryOp::Void) return "undefined";
      return std::nullopt;
    case Expr::Kind::Ident:
      // By name alone, as the rule has it: a local `undefined` counts too.
      if (as<kuv_ast::Ident>(e)->sym.view() == "undefined") return "undefined";
      return std::nullopt;
    case Expr::Kind::Lit: {
      const auto& lit = *as<kuv_ast::Lit>(e);
      if (std::holds_alternative<kuv_ast::Str>(lit)) return "string";
      if (std::holds_alternative<kuv_ast::Bool>(lit)) return "boolean";
      // JavaScript answers "object" for `typeof null`, the same as for arrays and object literals
      // above.
      if (std::holds_alternative<kuv_ast::Null>(lit)) return "object";
      if (std::holds_alternative<kuv_ast::Number>(lit)) return "number";
      // The remaining literal kinds get no answer, and the `typeof` around them stays as written.
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// ~v with out-of-range values clamped to the nearest 32-bit integer of the
// sign's reading, not wrapped.
int32_t clamped_complement(double v) {
  int32_t bits = 0;
  if (v < 0) {
    bits = v < -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
  } else {
    // Non-negative values are read as unsigned and then reinterpreted as signed, so the upper half
    // of the range turns negative: 4294967295 becomes -1, whose complement is 0.
    const uint32_t u = v > 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(v);
    bits = static_cast<int32_t>(u);
  }
  return ~bits;
}

}  // namespace

// Expects `e` to hold a unary expression. Each rule either rewrites `e` and sets changed_, or
// returns with the tree untouched. `u` refers into `e`, so nothing may read it once `e` has been
// assigned; the span is copied up front for that reason.
void SimplifyExpr::fold_unary(Expr& e) {
  auto& u = *as_mut<kuv_ast::UnaryExpr>(e);
  const kuv_common::SourceSpan s = u.span;
  // Asked only by the rules that need it: an operator nested deep under
  // others would otherwise scan its operand once per level.
  auto effects = [&] { return ExprExt(*u.arg).may_have_side_effects(expr_ctx_); };
  switch (u.op) {
    case kuv_ast::UnaryOp::Minus: {
      if (const kuv_ast::Number* n = simplify_nodes::number_lit(*u.arg)) {
        e = Expr(kuv_ast::Lit(kuv_ast::Number{.span = s, .value = -n->value, .raw = {}}));
        changed_ = true;
      } else if (const auto* id = as<kuv_ast::Ident>(*u.arg); id && id->sym.view() == "NaN") {
        // Negating NaN gives NaN, so the operand takes the place of the whole. It is moved to a
        // local first because it lives inside `e`, and assigning straight from it would destroy
        // the source along with the old node.
        Expr arg = std::move(*u.arg);
        e = std::move(arg);
        changed_ = true;
      }
      return;
    }
    case kuv_ast::UnaryOp::Plus:
    case kuv_ast::UnaryOp::Tilde: {
      const auto [purity, value] = ExprExt(*u.arg).cast_to_number(expr_ctx_);
      // Both operators need a known number from an operand whose conversion is pure; `+x` and `~x`
      // for an unknown `x` are left alone.
      if (value.is_unknown() || !purity.is_pure()) return;
      const double v = value.get();
      if (u.op == kuv_ast::UnaryOp::Plus) {
        Expr out = expr_ctx_.preserve_effects(s, boxed(number_value(v, s)), std::move(u.arg));
        e = std::move(out);
      } else {
        // Fractions are left as written. NaN stops here too, as it compares unequal to itself,
        // which keeps it away from the integer casts in clamped_complement, where converting it
        // would be undefined. For 5 the result is -6.
        if (std::trunc(v) != v) return;
        e = Expr(kuv_ast::Lit(kuv_ast::Number{
            .span = s, .value = static_cast<double>(clamped_complement(v)), .raw = {}}));
      }
      changed_ = true;
      return;
    }
    case kuv_ast::UnaryOp::Bang: {
      // Number operands are skipped, so `!0` and `!1` stay in that form instead of turning into
      // boolean literals.
      if (simplify_nodes::number_lit(*u.arg) != nullptr) return;
      // A function expression called on the spot keeps its `!`. The callee is a variant that need
      // not hold an expression, hence the get_if before its kind is read.
      if (const auto* call = as<kuv_ast::CallExpr>(*u.arg)) {
        const auto* callee = std::get_if<Box<Expr>>(&call->callee.base());
        if (callee != nullptr && (*callee)->kind() == Expr::Kind::Fn) return;
      }
      // Purity is not a condition here: an operand with a known truth value may still do
      // something, and preserve_effects is handed the operand to keep that in front of the
      // literal.
      const auto [purity, value] = ExprExt(*u.arg).cast_to_bool(expr_ctx_);
      (void)purity;
      if (value.is_unknown() || !may_replace(*u.arg)) return;
      Expr out = expr_ctx_.preserve_effects(s, boxed(bool_lit(!value.get(), s)), std::move(u.arg));
      e = std::move(out);
      changed_ = true;
      return;
    }
    case kuv_ast::UnaryOp::TypeOf: {
      // The operand is dropped entirely by this rule, so one with side effects ends it before the
      // name is looked up.
      if (effects()) return;
      const std::optional<std::string_view> name = typeof_name(*u.arg);
      if (!name) return;
      e = str_lit(*name, s);
      changed_ = true;
      return;
    }
    case kuv_ast::UnaryOp::Void: {
      if (effects()) return;
      // `void 0` is already the final form. Without this test the rule would rewrite it to itself
      // and set changed_ on every visit, reporting progress where there is none.
      if (const kuv_ast::Number* n = simplify_nodes::number_lit(*u.arg);
          n != nullptr && n->value == 0.0)
        return;
      const kuv_common::SourceSpan arg_span = u.arg->span();
      *u.arg = Expr(kuv_ast::Lit(kuv_ast::Number{.span = arg_span, .value = 0.0, .raw = {}}));
      changed_ = true;
      return;
    }
    default:
      return;
  }
}

// Folds one binary expression whose operands are already simplified. The operator and span are
// copied because `b` points into `e` and is gone once a rule assigns `e`. The two lambdas do the
// common rewrite: they check that both operands may be replaced, move them out, and only then
// overwrite `e`.
void SimplifyExpr::fold_bin(Expr& e) {
  auto& b = *as_mut<kuv_ast::BinExpr>(e);
  const kuv_common::SourceSpan s = b.span;
  const BinaryOp op = b.op;
  // The value `v` standing for the whole, after what the operands did.
  auto replace_by_number = [&](double v) {
    if (!may_replace(*b.left) || !may_replace(*b.right)) return;
    Expr out = expr_ctx_.preserve_effects(s, boxed(number_value(v, s)), std::move(b.left),
                                          std::move(b.right));
    e = std::move(out);
    changed_ = true;
  };
  auto replace_by_bool = [&](BoolValue v) {
    // An unknown comparison ends here, so the comparison cases below can pass their result on
    // without testing it.
    if (v.is_unknown() || !may_replace(*b.left) || !may_replace(*b.right)) return;
    std::vector<Box<Expr>> operands;
    operands.push_back(std::move(b.left));
    operands.push_back(std::move(b.right));
    Expr out = make_bool_expr(expr_ctx_, s, v.get(), std::move(operands));
    e = std::move(out);
    changed_ = true;
  };
  switch (op) {
    case BinaryOp::Sub:
    case BinaryOp::Div:
    case BinaryOp::Mod:
    case BinaryOp::Exp: {
      // Only the operands of this one node are tried. These operators do not associate: `x - 5 -
      // 3` is not `x - (5 - 3)`, so there is no chain rule as there is for the group below.
      const NumValue v = perform_arithmetic_op(op, *b.left, *b.right);
      if (v.is_known()) replace_by_number(v.get());
      return;
    }
    case BinaryOp::Mul:
    case BinaryOp::BitOr:
    case BinaryOp::BitXor:
    case BinaryOp::BitAnd: {
      const NumValue v = perform_arithmetic_op(op, *b.left, *b.right);
      if (v.is_known()) {
        replace_by_number(v.get());
        return;
      }
      // `x * 2 * 3`: the known right operands of one associative chain.
      auto* inner = as_mut<kuv_ast::BinExpr>(*b.left);
      // The inner node must use the very same operator. For `x | 4 | 3` the left side is `x | 4`;
      // 4 | 3 gives 7, and the whole becomes `x | 7`.
      if (inner == nullptr || inner->op != op) return;
      const NumValue folded = perform_arithmetic_op(op, *inner->right, *b.right);
      if (folded.is_unknown()) return;
      // The unknown operand is taken out before `e` is assigned, since `inner` belongs to the tree
      // that the assignment replaces.
      Box<Expr> head = std::move(inner->left);
      e = Expr(kuv_ast::BinExpr{.span = s,
                                .op = op,
                                .left = std::move(head),
                                .right = boxed(number_value(folded.get(), s))});
      changed_ = true;
      return;
    }
    case BinaryOp::LShift:
    case BinaryOp::RShift:
    case BinaryOp::ZeroFillRShift: {
      const NumValue v = try_fold_shift(expr_ctx_, op, *b.left, *b.right);
      if (v.is_known()) replace_by_number(v.get());
      return;
    }
    case BinaryOp::EqEqEq:
      replace_by_bool(perform_strict_eq_cmp(*b.left, *b.right));
      return;
    case BinaryOp::NotEqEq:
      replace_by_bool(perform_strict_eq_cmp(*b.left, *b.right).not_());
      return;
    case BinaryOp::EqEq:
      replace_by_bool(perform_abstract_eq_cmp(s, *b.left, *b.right));
      return;
    case BinaryOp::NotEq:
      replace_by_bool(perform_abstract_eq_cmp(s, *b.left, *b.right).not_());
      return;
    case BinaryOp::Lt:
      replace_by_bool(perform_abstract_rel_cmp(*b.left, *b.right, false));
      return;
    // `a > b` is asked as `b < a`. Only the question is swapped: replace_by_bool still takes the
    // operands in source order, so their effects are not reordered.
    case BinaryOp::Gt:
      replace_by_bool(perform_abstract_rel_cmp(*b.right, *b.left, false));
      return;
    // `a <= b` is the negation of `b < a`, and `a >= b` that of `a < b`. With NaN both a
    // comparison and its opposite are false, so negation alone would not do; these two calls pass
    // true as the last argument where the direct ones pass false.
    case BinaryOp::LtEq:
      replace_by_bool(perform_abstract_rel_cmp(*b.right, *b.left, true).not_());
      return;
    case BinaryOp::GtEq:
      replace_by_bool(perform_abstract_rel_cmp(*b.left, *b.right, true).not_());
      return;
    case BinaryOp::Add: {
      const ExprExt l(*b.left);
      const ExprExt r(*b.right);
      // The text is built in a string of its own, so it outlives the operands when `e` is
      // overwritten. One unknown side makes the whole unknown.
      auto concat = [&]() -> std::optional<std::string> {
        const kuv_utils::StrValue ls = l.as_pure_string(expr_ctx_);
        const kuv_utils::StrValue rs = r.as_pure_string(expr_ctx_);
        if (ls.is_unknown() || rs.is_unknown()) return std::nullopt;
        std::string text(ls.get().view());
        text += rs.get().view();
        return text;
      };
      // A string or array on either side makes `+` a concatenation, so the texts are tried without
      // working out the type of the whole. If they are not known, control goes on to the type
      // check below.
      if (l.is_str(expr_ctx_) || b.left->kind() == Expr::Kind::Array || r.is_str(expr_ctx_) ||
          b.right->kind() == Expr::Kind::Array) {
        if (std::optional<std::string> text = concat()) {
          e = str_lit(*text, s);
          changed_ = true;
          return;
        }
      }
      // `+` adds or concatenates depending on its operands, so arithmetic is tried only once the
      // type of the whole is known to be neither a string, an object nor a symbol. `1 + 2` gets to
      // the default case and becomes 3.
      const kuv_utils::TypeValue type = ExprExt(e).get_type(expr_ctx_);
      if (type.is_unknown()) return;
      switch (type.get()) {
        case kuv_utils::Type::Symbol:
        case kuv_utils::Type::Object:
          return;
        case kuv_utils::Type::String: {
          // The texts first: they are known of literals and a few plain
          // forms only, while the effects scan walks a whole operand, which
          // at every link of a long `+` chain would cost the square of it.
          std::optional<std::string> text = concat();
          if (!text) return;
          if (l.may_have_side_effects(expr_ctx_) || r.may_have_side_effects(expr_ctx_)) return;
          e = str_lit(*text, s);
          changed_ = true;
          return;
        }
        default: {
          const NumValue v = perform_arithmetic_op(op, *b.left, *b.right);
          if (v.is_known()) replace_by_number(v.get());
          return;
        }
      }
    }
    case BinaryOp::InstanceOf: {
      // A value that is no object is an instance of nothing, so the answer is false. The right
      // operand is still evaluated in the source, so its effects are kept.
      if (is_non_obj(*b.left) && may_replace(*b.right)) {
        Expr out = expr_ctx_.preserve_effects(s, boxed(bool_lit(false, s)), std::move(b.right));
        e = std::move(out);
        changed_ = true;
        return;
      }
      const Expr::Kind lk = b.left->kind();
      const bool made_object = lk == Expr::Kind::Array || lk == Expr::Kind::Object ||
                               lk == Expr::Kind::Fn || lk == Expr::Kind::New;
      // A freshly made object tested against the global `Object` gives true. The right side is a
      // plain reference and can go; the left may hold calls, so its effects are kept.
      if (made_object && ExprExt(*b.right).is_global_ref_to(expr_ctx_, "Object") &&
          may_replace(*b.left)) {
        Expr out = expr_ctx_.preserve_effects(s, boxed(bool_lit(true, s)), std::move(b.left));
        e = std::move(out);
        changed_ = true;
      }
      return;
    }
    case BinaryOp::LogicalAnd:
    case BinaryOp::LogicalOr:
      fold_logical(e);
      return;
    default:
      // `in` needs the object's keys; `??` is left for what reads it.
      return;
  }
}

// Folds the string literals at the start of a `+` chain in one go, where folding link by link
// would build a new, longer string at each step. In `"a" + "b" + "c" + x` the links are, top
// first, the ones adding x, "c" and "b"; the run is 2, and the link adding "c" becomes "abc",
// leaving `"abc" + x`.
void SimplifyExpr::fold_string_run(Expr& e) {
  // The links of the chain, top first, down to the first operand.
  std::vector<Expr*> links;
  for (Expr* at = &e;;) {
    auto* b = as_mut<kuv_ast::BinExpr>(*at);
    if (b == nullptr || b->op != BinaryOp::Add) break;
    links.push_back(at);
    at = b->left.get();
  }
  if (links.size() < 2) return;
  const auto* first = as_str_lit(*as<kuv_ast::BinExpr>(*links.back())->left);
  if (first == nullptr) return;
  // From the bottom, the links that add a string literal: each would fold,
  // its left side being the literal the links below it left.
  size_t run = 0;
  size_t length = first->value.view().size();
  for (auto link = links.rbegin(); link != links.rend(); ++link) {
    const auto* right = as_str_lit(*as<kuv_ast::BinExpr>(**link)->right);
    // The run ends at the first operand that is no string literal. Literals above it cannot join,
    // since its value belongs between them and the start.
    if (right == nullptr) break;
    length += right->value.view().size();
    ++run;
  }
  // A single link is no run; joining one pair of literals is covered by the Add case of fold_bin.
  if (run < 2) return;
  std::string text;
  text.reserve(length);
  text += first->value.view();
  for (size_t i = 0; i < run; ++i) {
    text += as_str_lit(*as<kuv_ast::BinExpr>(*links[links.size() - 1 - i])->right)->value.view();
  }
  // Links are stored top first, so the highest link of the run sits `run` places from the end.
  // Overwriting it frees the links below it, so the text and span must have been read by now.
  Expr& top = *links[links.size() - run];
  const kuv_common::SourceSpan span = as<kuv_ast::BinExpr>(top)->span;
  top = str_lit(text, span);
  changed_ = true;
}

// Handles `&&` and `||` when the truth of the left operand is known. The result is always one of
// the two operands themselves, not a boolean made from them.
void SimplifyExpr::fold_logical(Expr& e) {
  auto& b = *as_mut<kuv_ast::BinExpr>(e);
  const kuv_common::SourceSpan s = b.span;
  const BoolValue v = ExprExt(*b.left).bool_value(expr_ctx_);
  if (v.is_unknown()) return;
  // A falsy left decides `&&` and a truthy one decides `||`: `0 && f()` is 0 and `1 || f()` is 1.
  // The right side would never have run, so it is dropped whatever its effects.
  const bool decides = b.op == BinaryOp::LogicalAnd ? !v.get() : v.get();
  if (decides) {
    Expr left = std::move(*b.left);
    e = std::move(left);
    changed_ = true;
    return;
  }
  // Here the value is that of the right operand, but the left has still run. If it does something,
  // it stays in front as `(left, right)`; otherwise `1 && f()` becomes just `f()`.
  if (ExprExt(*b.left).may_have_side_effects(expr_ctx_)) {
    if (!may_replace(*b.left)) return;
    Expr seq = pair_seq(s, std::move(b.left), std::move(b.right));
    e = std::move(seq);
    changed_ = true;
    // The new sequence has not been visited yet, so it is simplified at once. It is fetched from
    // `e` again because `b` went away with the old node.
    visit_mut_seq_expr(*as_mut<kuv_ast::SeqExpr>(e));
    return;
  }
  Expr right = std::move(*b.right);
  e = std::move(right);
  changed_ = true;
}

// Picks a branch when the test's truth is known: `0 ? a : b` becomes `b`. The other branch would
// never run and is discarded with its effects.
void SimplifyExpr::fold_cond(Expr& e) {
  auto& c = *as_mut<kuv_ast::CondExpr>(e);
  const auto [purity, value] = ExprExt(*c.test).cast_to_bool(expr_ctx_);
  if (value.is_unknown()) return;
  // may_replace matters only when the test has to be carried along; a pure test simply disappears.
  if (!purity.is_pure() && !may_replace(*c.test)) return;
  Box<Expr> chosen = std::move(value.get() ? c.cons : c.alt);
  changed_ = true;
  if (!purity.is_pure()) {
    // The test ran before the branch, so it comes first in the sequence. The sequence is finished
    // before `e` is assigned, as `c` and its span live in the old node.
    Expr out = pair_seq(c.span, std::move(c.test), std::move(chosen));
    e = std::move(out);
    return;
  }
  Expr only = std::move(*chosen);
  e = std::move(only);
}

}  // namespace kuv_transforms_optimization
