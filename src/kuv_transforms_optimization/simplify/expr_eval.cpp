// The results of operators on operands with statically known values, by
// JavaScript's rules. Every case that cannot be decided, or whose folded text
// would outgrow the source it replaces, answers unknown.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "kuv_ast/number_text.hpp"
#include "kuv_transforms_optimization/simplify/expr.hpp"
#include "kuv_transforms_optimization/simplify/expr_nodes.hpp"
#include "kuv_utils/node_access.hpp"

namespace kuv_transforms_optimization {

using kuv_ast::BinaryOp;
using kuv_ast::Expr;
using kuv_utils::as;
using kuv_utils::BoolValue;
using kuv_utils::ExprExt;
using kuv_utils::NumValue;
using kuv_utils::Type;
using kuv_utils::TypeValue;

namespace {

// The identifier under `typeof`, when that is the whole expression.
const kuv_ast::Ident* typeof_ident(const Expr& e) {
  const auto* unary = as<kuv_ast::UnaryExpr>(e);
  if (unary == nullptr || unary->op != kuv_ast::UnaryOp::TypeOf) return nullptr;
  return as<kuv_ast::Ident>(*unary->arg);
}

// `typeof x` on both sides, of the same binding.
bool same_typeof(const Expr& l, const Expr& r) {
  // Both sides must yield an identifier; without the null checks, two expressions that are no
  // `typeof` would reach the comparison as two null pointers.
  const kuv_ast::Ident* a = typeof_ident(l);
  const kuv_ast::Ident* b = typeof_ident(r);
  return a != nullptr && b != nullptr && a->to_id() == b->to_id();
}

// A vertical tab is whitespace to some string rules and not to others:
// texts holding one are not compared.
bool has_vertical_tab(std::string_view s) { return s.find('\v') != std::string_view::npos; }

// The number of characters the folded number would print as.
size_t display_length(double v) {
  if (std::isnan(v)) return 3;
  if (std::isinf(v)) return v > 0 ? 3 : 4;
  // The length is that of the text made from the value, not of any literal as the source spelled
  // it.
  return kuv_ast::number_display(v).size();
}

}  // namespace

// Both operands are read as numbers first, then filtered by type, computed in doubles, and last
// held against the source's length. Any of these steps may answer unknown, and the caller then has
// no value to fold to.
NumValue SimplifyExpr::perform_arithmetic_op(BinaryOp op, const Expr& l, const Expr& r) const {
  const NumValue lv = ExprExt(l).as_pure_number(expr_ctx_);
  const NumValue rv = ExprExt(r).as_pure_number(expr_ctx_);
  // One unknown side is let through for now, since `x ** 0` below needs only the exponent.
  if (lv.is_unknown() && rv.is_unknown()) return NumValue::unknown();
  // This check covers every operator, not just `+`: an operand of unsuitable or undecided type
  // stops the fold even when it could be read as a number. For `+` it keeps a string operand,
  // which would concatenate, from being added.
  if (!ExprExt(l).get_type(expr_ctx_).casted_to_number_on_add() ||
      !ExprExt(r).get_type(expr_ctx_).casted_to_number_on_add()) {
    return NumValue::unknown();
  }
  // By JavaScript's rules any number to the power zero is 1, NaN included, so the base's value may
  // stay unknown. This must come before the check that wants both values.
  if (op == BinaryOp::Exp && rv.is(0.0)) return NumValue::known(1.0);
  if (lv.is_unknown() || rv.is_unknown()) return NumValue::unknown();
  const double a = lv.get();
  const double b = rv.get();
  double v = 0;
  switch (op) {
    case BinaryOp::Add:
      v = a + b;
      break;
    case BinaryOp::Sub:
      v = a - b;
      break;
    case BinaryOp::Mul:
      v = a * b;
      break;
    case BinaryOp::Div:
      // A zero divisor, of either sign, is left as written, although JavaScript defines the result
      // as an infinity or NaN.
      if (b == 0.0) return NumValue::unknown();
      v = a / b;
      break;
    case BinaryOp::Exp:
      v = std::pow(a, b);
      break;
    case BinaryOp::Mod:
      if (b == 0.0) return NumValue::unknown();
      // `fmod` takes the sign of the dividend, as JavaScript's `%` does: -5 % 3 gives -2.
      v = std::fmod(a, b);
      break;
    case BinaryOp::BitOr:
      // The bitwise cases convert each operand to a signed 32-bit integer first, and the signed
      // result goes back to a double: 5 | 3 is 7, 5 ^ 3 is 6, 5 & 3 is 1.
      v = static_cast<double>(kuv_utils::to_int32(a) | kuv_utils::to_int32(b));
      break;
    case BinaryOp::BitXor:
      v = static_cast<double>(kuv_utils::to_int32(a) ^ kuv_utils::to_int32(b));
      break;
    case BinaryOp::BitAnd:
      v = static_cast<double>(kuv_utils::to_int32(a) & kuv_utils::to_int32(b));
      break;
    default:
      return NumValue::unknown();
  }
  // Folding must not make the source longer than the operands it replaces
  // (`1 / 3` stays); values that passes computed have no source to compare.
  const kuv_common::SourceSpan ls = l.span();
  const kuv_common::SourceSpan rs = r.span();
  // The positions are unsigned, so the last test admits only operands that lie in source order;
  // where they do not, the length rule is skipped and the value stands.
  if (!ls.is_dummy() && !rs.is_dummy() && rs.hi.value > ls.lo.value) {
    // The budget is both operands' widths plus one for the operator. `1 / 3` has 1 + 1 + 1 = 3,
    // and 0.3333333333333333 takes 18 characters, so it stays; `6 / 2` folds to the single
    // character 3.
    const uint32_t budget = (rs.hi.value - rs.lo.value) + (ls.hi.value - ls.lo.value) + 1u;
    if (display_length(v) > budget) return NumValue::unknown();
  }
  return NumValue::known(v);
}

NumValue SimplifyExpr::try_fold_shift(const kuv_utils::ExprCtx&, BinaryOp op, const Expr& l,
                                      const Expr& r) {
  const kuv_ast::Number* ln = simplify_nodes::number_lit(l);
  const kuv_ast::Number* rn = simplify_nodes::number_lit(r);
  if (ln == nullptr || rn == nullptr) return NumValue::unknown();
  const double lv = ln->value;
  const double rv = rn->value;
  // Written as a negated range so that a NaN count fails too. JavaScript would wrap a count of 32
  // or more; here it is left alone, which also keeps the C++ shifts below defined.
  if (!(rv >= 0 && rv < 32)) return NumValue::unknown();
  if (std::trunc(rv) != rv || std::isnan(lv) || std::trunc(lv) != lv) return NumValue::unknown();
  const auto count = static_cast<uint32_t>(rv);
  // Going through 64 bits keeps the low 32 bits in two's complement: -1 becomes 0xFFFFFFFF.
  // Casting a negative double straight to an unsigned type would be undefined.
  const auto bits = static_cast<uint32_t>(static_cast<uint64_t>(simplify_nodes::clamp_to_i64(lv)));
  switch (op) {
    case BinaryOp::LShift:
      // The shift is done unsigned and read as signed afterwards, so 1 << 31 gives -2147483648 as
      // in JavaScript.
      return NumValue::known(static_cast<double>(static_cast<int32_t>(bits << count)));
    case BinaryOp::RShift:
      // The signed cast comes before the shift so that the sign bit is carried down: -8 >> 1 is
      // -4.
      return NumValue::known(static_cast<double>(static_cast<int32_t>(bits) >> count));
    case BinaryOp::ZeroFillRShift:
      // The bits stay unsigned here, so -1 >>> 0 is 4294967295.
      return NumValue::known(static_cast<double>(bits >> count));
    default:
      return NumValue::unknown();
  }
}

BoolValue SimplifyExpr::perform_abstract_rel_cmp(const Expr& l, const Expr& r,
                                                 bool will_negate) const {
  // `x < x` is false whatever `x` holds. The negated form cannot use this: `x <= x` would come out
  // true, which is wrong when `x` is NaN or undefined.
  if (!will_negate) {
    const auto* a = as<kuv_ast::Ident>(l);
    const auto* b = as<kuv_ast::Ident>(r);
    if (a != nullptr && b != nullptr && a->sym == b->sym) return BoolValue::known(false);
  }
  // The same `typeof` text on both sides is never less than itself, and as strings bring in no
  // NaN, negating the answer is right too.
  if (same_typeof(l, r)) return BoolValue::known(false);
  const ExprExt le(l);
  const ExprExt re(r);
  // Two strings compare as texts, not as numbers: "10" < "9" is true, while 10 < 9 is false. Hence
  // this comes before the numeric reading.
  if (le.get_type(expr_ctx_).is(Type::String) && re.get_type(expr_ctx_).is(Type::String)) {
    const kuv_utils::StrValue ls = le.as_pure_string(expr_ctx_);
    const kuv_utils::StrValue rs = re.as_pure_string(expr_ctx_);
    if (ls.is_known() && rs.is_known()) {
      if (has_vertical_tab(ls.get().view()) || has_vertical_tab(rs.get().view())) {
        return BoolValue::unknown();
      }
      // Byte order of UTF-8 texts; a proper prefix sorts first.
      return BoolValue::known(ls.get().view() < rs.get().view());
    }
  }
  const NumValue lv = le.as_pure_number(expr_ctx_);
  const NumValue rv = re.as_pure_number(expr_ctx_);
  if (lv.is_unknown() || rv.is_unknown()) return BoolValue::unknown();
  // Every ordering against NaN is false in JavaScript. Answering `will_negate` makes it so on both
  // paths: a caller that negates gets true here and turns it into false.
  if (std::isnan(lv.get()) || std::isnan(rv.get())) return BoolValue::known(will_negate);
  return BoolValue::known(lv.get() < rv.get());
}

BoolValue SimplifyExpr::perform_abstract_eq_cmp(kuv_common::SourceSpan span, const Expr& l,
                                                const Expr& r) const {
  const TypeValue lt = ExprExt(l).get_type(expr_ctx_);
  const TypeValue rt = ExprExt(r).get_type(expr_ctx_);
  if (lt.is_unknown() || rt.is_unknown()) return BoolValue::unknown();
  const Type a = lt.get();
  const Type b = rt.get();
  // With equal types `==` and `===` agree, so the strict comparison decides.
  if (a == b) return perform_strict_eq_cmp(l, r);
  auto number_at = [span](double v) {
    return Expr(kuv_ast::Lit(kuv_ast::Number{.span = span, .value = v, .raw = std::nullopt}));
  };
  if ((a == Type::Null && b == Type::Undefined) || (a == Type::Undefined && b == Type::Null)) {
    return BoolValue::known(true);
  }
  // The right side is turned into a number literal and the comparison starts again. Each such step
  // replaces a string or a boolean by a number, so the recursion ends: `true == "1"` becomes 1 ==
  // "1", then 1 == 1, which is true.
  if ((a == Type::Number && b == Type::String) || b == Type::Boolean) {
    const NumValue rv = ExprExt(r).as_pure_number(expr_ctx_);
    if (rv.is_unknown()) return BoolValue::unknown();
    return perform_abstract_eq_cmp(span, l, number_at(rv.get()));
  }
  if ((a == Type::String && b == Type::Number) || a == Type::Boolean) {
    const NumValue lv = ExprExt(l).as_pure_number(expr_ctx_);
    if (lv.is_unknown()) return BoolValue::unknown();
    return perform_abstract_eq_cmp(span, number_at(lv.get()), r);
  }
  const bool l_prim = a == Type::String || a == Type::Number;
  const bool r_prim = b == Type::String || b == Type::Number;
  // An object compared with a string or number is first converted to a primitive, which may run
  // its own methods, so nothing is decided.
  if ((l_prim && b == Type::Object) || (a == Type::Object && r_prim)) return BoolValue::unknown();
  // What reaches this point has no conversion that could make it equal, such as `null == 0`.
  return BoolValue::known(false);
}

BoolValue SimplifyExpr::perform_strict_eq_cmp(const Expr& l, const Expr& r) const {
  // By name: a local `NaN` is taken for the global one.
  if (simplify_nodes::is_ident_named(l, "NaN") || simplify_nodes::is_ident_named(r, "NaN"))
    return BoolValue::known(false);
  // The text of `typeof x` need not be known for this, only that both sides name the same binding.
  // It must precede the type and value checks, which could answer unknown.
  if (same_typeof(l, r)) return BoolValue::known(true);
  const ExprExt le(l);
  const ExprExt re(r);
  const TypeValue lt = le.get_type(expr_ctx_);
  const TypeValue rt = re.get_type(expr_ctx_);
  if (lt.is_unknown() || rt.is_unknown()) return BoolValue::unknown();
  // Strict equality converts nothing, so known, differing types settle it without the values.
  if (lt.get() != rt.get()) return BoolValue::known(false);
  switch (lt.get()) {
    case Type::Undefined:
    case Type::Null:
      return BoolValue::known(true);
    case Type::Boolean: {
      const BoolValue a = le.as_pure_bool(expr_ctx_);
      const BoolValue b = re.as_pure_bool(expr_ctx_);
      // Equal means both true or both false; written with the three-valued operators, so an
      // operand of unknown value needs no separate check.
      return a.and_(b).or_(a.not_().and_(b.not_()));
    }
    case Type::String: {
      const kuv_utils::StrValue a = le.as_pure_string(expr_ctx_);
      const kuv_utils::StrValue b = re.as_pure_string(expr_ctx_);
      if (a.is_unknown() || b.is_unknown()) return BoolValue::unknown();
      if (has_vertical_tab(a.get().view()) || has_vertical_tab(b.get().view())) {
        return BoolValue::unknown();
      }
      return BoolValue::known(a.get().view() == b.get().view());
    }
    case Type::Number: {
      const NumValue a = le.as_pure_number(expr_ctx_);
      const NumValue b = re.as_pure_number(expr_ctx_);
      if (a.is_unknown() || b.is_unknown()) return BoolValue::unknown();
      // Comparing doubles matches `===`: 0 equals -0, and NaN differs from itself.
      return BoolValue::known(a.get() == b.get());
    }
    default:
      // Equal types with no case above, such as two objects, are compared by identity, which their
      // form does not tell.
      return BoolValue::unknown();
  }
}

bool SimplifyExpr::is_non_obj(const Expr& e) {
  const Expr* cur = &e;
  // Walked as a loop: operators nest as deep as the parser allows.
  while (true) {
    switch (cur->kind()) {
      case Expr::Kind::Lit: {
        const auto& lit = *as<kuv_ast::Lit>(*cur);
        return std::holds_alternative<kuv_ast::Str>(lit) ||
               std::holds_alternative<kuv_ast::Bool>(lit) ||
               std::holds_alternative<kuv_ast::Null>(lit) ||
               std::holds_alternative<kuv_ast::Number>(lit);
      }
      case Expr::Kind::Ident: {
        const std::string_view name = as<kuv_ast::Ident>(*cur)->sym.view();
        // Matched by name alone, without asking whether the identifier is the global.
        return name == "undefined" || name == "Infinity" || name == "NaN";
      }
      case Expr::Kind::Unary: {
        const auto& unary = *as<kuv_ast::UnaryExpr>(*cur);
        if (unary.op != kuv_ast::UnaryOp::Minus && unary.op != kuv_ast::UnaryOp::Bang &&
            unary.op != kuv_ast::UnaryOp::Void) {
          return false;
        }
        // The answer is that of the innermost operand: `!0` is certainly no object, while `!x`
        // answers false, meaning only that it is not certain.
        cur = unary.arg.get();
        continue;
      }
      default:
        return false;
    }
  }
}

Expr make_bool_expr(const kuv_utils::ExprCtx& ctx, kuv_common::SourceSpan span, bool b,
                    std::vector<kuv_ast::Box<Expr>> operands) {
  auto value = kuv_ast::Box<Expr>(Expr(kuv_ast::Lit(kuv_ast::Bool{.span = span, .value = b})));
  return ctx.preserve_effects(span, std::move(value), std::move(operands));
}

}  // namespace kuv_transforms_optimization
