// What an expression evaluates to: truth value, number, string and type.
//
// The rules recurse into operands; the depth is capped so that a chain of
// nested operators answers unknown past the cap instead of exhausting the
// stack. Unknown is always a correct answer.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "kuv_ast/number_text.hpp"
#include "kuv_utils/expr_ext.hpp"
#include "kuv_utils/node_access.hpp"

namespace kuv_utils {

using namespace kuv_ast;

namespace {

// Deepest level still analysed: the entry points start at 0 and a step into an operand adds 1, so
// levels 0 to 400 are looked at and 401 answers unknown. deepest_known relies on the same bound.
constexpr int kMaxDepth = 400;

const Str* as_str_lit(const Expr& e) {
  const auto* lit = as<Lit>(e);
  return lit != nullptr ? as<Str>(*lit) : nullptr;
}

// Negative zero compares equal to 0 and is false as well. NaN differs from 0, so it needs its own
// test.
bool truthy(double n) { return n != 0 && !std::isnan(n); }

// ECMAScript Number::toString in radix 10: the shortest round-trip digits,
// positional from 1e-6 up to below 1e21 and with an exponent outside that
// range ("1e+21", "1.5e-7"); negative zero is "0".
std::string js_number_text(double v) {
  if (std::isnan(v)) return "NaN";
  // Catches both zeros, so the sign of -0 is dropped before any digits are asked for.
  if (v == 0) return "0";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  ShortestDigits d = shortest_digits(v);
  const int k = d.count;
  // The digits read as 0.DIGITS times ten to the power `n`: 1200 has digits 12 with k = 2 and n =
  // 4, and 0.00125 has digits 125 with k = 3 and n = -2.
  const int n = d.point;
  std::string out;
  if (d.negative) out.push_back('-');
  std::string_view digits(d.digits, d.count);
  // All digits lie before the point and zeros fill the gap: for 1200, n - k = 2 zeros follow 12.
  // 1e20 has n = 21 and still prints in full.
  if (k <= n && n <= 21) {
    out.append(digits);
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits: 12.5 has k = 3 and n = 2, giving 12, a point and 5.
    out.append(digits.substr(0, static_cast<size_t>(n)));
    out.push_back('.');
    out.append(digits.substr(static_cast<size_t>(n)));
  } else if (-6 < n && n <= 0) {
    // Zeros stand between the point and the first digit: 0.00125 has n = -2 and gets two of them.
    // The lowest case, n = -5, covers 0.000001.
    out.append("0.");
    out.append(static_cast<size_t>(-n), '0');
    out.append(digits);
  } else {
    // Exponent form puts one digit before the point, so the printed exponent is n - 1. 1.5e-7 has
    // n = -6 and prints -7; 1e21 has n = 22 and prints +21, without a point because k is 1.
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits.substr(1));
    }
    out.push_back('e');
    out.push_back(n - 1 >= 0 ? '+' : '-');
    out.append(std::to_string(n - 1 >= 0 ? n - 1 : -(n - 1)));
  }
  return out;
}

using BoolResult = std::pair<Purity, BoolValue>;
using NumResult = std::pair<Purity, NumValue>;

// Whether a value of this type, converted by a numeric operator, can only
// give a number: types that are known and can never turn into a big integer
// (objects can, through valueOf; symbols throw).
bool numeric_only(TypeValue t) {
  // An unknown type could still turn out to be a big integer, so it fails too.
  if (t.is_unknown()) return false;
  switch (t.get()) {
    case Type::Undefined:
    case Type::Null:
    case Type::Boolean:
    case Type::String:
    case Type::Number:
      return true;
    default:
      return false;
  }
}

// Mutually recursive rules, bound to one context by reference. Each takes the depth it runs at and
// hands a greater one to operands, so a path that switches between truth, number, string and type
// rules counts against a single cap. The truth and number rules return a purity beside the value:
// the value may be known while evaluation still has effects, and the caller then has to keep those
// effects.
class Analyzer {
 public:
  explicit Analyzer(const ExprCtx& ctx) : ctx_(ctx) {}

  Purity whole(const Expr& e, bool purity = true) const {
    // The placeholder is the cautious answer, so a caller that did read it would keep the effects.
    if (!purity) return Purity::MayHaveEffects;
    return ExprExt(e).may_have_side_effects(ctx_) ? Purity::MayHaveEffects : Purity::Pure;
  }
  bool global(const Expr& e, std::string_view name) const {
    return ExprExt(e).is_global_ref_to(ctx_, name);
  }

  // With `purity` false the caller reads the value alone: the purity
  // returned is then a placeholder, and no subtree is scanned for effects.
  // Scanning is what costs: each level of a chain of `&&` scans all below
  // it, and the simplifier asks about the left side of every link.
  BoolResult cast_to_bool(const Expr& e, int depth, bool purity = true) const {
    if (depth > kMaxDepth) return {Purity::MayHaveEffects, BoolValue()};
    // The test covers the hygiene context as well as the text, so a local variable called
    // `undefined` is not taken for the global.
    if (global(e, "undefined") || global(e, "NaN")) return {Purity::Pure, BoolValue::known(false)};
    switch (e.kind()) {
      // These yield an object or a function whatever they contain, so `[f()]` is known to be true;
      // only the purity depends on the contents.
      case Expr::Kind::Array:
      case Expr::Kind::Object:
      case Expr::Kind::Fn:
      case Expr::Kind::New:
      case Expr::Kind::Class:
        return {whole(e, purity), BoolValue::known(true)};

      case Expr::Kind::Unary: {
        const auto* u = as<UnaryExpr>(e);
        switch (u->op) {
          case UnaryOp::Minus: {
            // The sign does not change whether a number is zero or NaN, so the truth of `-x`
            // follows from `x`. Big integers give no number here, so `-1n` is left open.
            NumValue n = as_pure_number(*u->arg, depth + 1);
            if (n.is_unknown()) return {Purity::MayHaveEffects, BoolValue()};
            return {whole(e, purity), BoolValue::known(truthy(n.get()))};
          }
          case UnaryOp::Bang: {
            // ToBoolean runs no user code, so `!` adds no effect of its own and the operand's
            // purity stands for the whole.
            auto [p, v] = cast_to_bool(*u->arg, depth + 1, purity);
            return {p, v.not_()};
          }
          case UnaryOp::Void:
            return {whole(e, purity), BoolValue::known(false)};
          default:
            return {whole(e, purity), BoolValue()};
        }
      }

      case Expr::Kind::Bin:
        return bin_to_bool(e, *as<BinExpr>(e), depth, purity);

      case Expr::Kind::Assign: {
        const auto* a = as<AssignExpr>(e);
        // A plain assignment yields its right side, so `a = 0` is known false, but the store keeps
        // it from being pure. Compound forms depend on the old value and are left unknown.
        if (a->op == AssignOp::Assign)
          return {Purity::MayHaveEffects, cast_to_bool(*a->right, depth + 1, purity).second};
        return {whole(e, purity), BoolValue()};
      }

      case Expr::Kind::Seq: {
        const auto& xs = as<SeqExpr>(e)->exprs;
        if (xs.empty()) return {whole(e, purity), BoolValue()};
        // The last element gives the value while the purity covers all of them: `(f(), 0)` is
        // known false and still has the call's effects.
        return {whole(e, purity), cast_to_bool(*xs.back(), depth + 1, purity).second};
      }

      case Expr::Kind::Lit: {
        const Lit& lit = *as<Lit>(e);
        switch (lit.kind()) {
          case Lit::Kind::Str:
            // Only emptiness counts: the text "0" is true although the number 0 is false.
            return {Purity::Pure, BoolValue::known(!as<Str>(lit)->value.empty())};
          case Lit::Kind::Bool:
            return {Purity::Pure, BoolValue::known(as<Bool>(lit)->value)};
          case Lit::Kind::Null:
            return {Purity::Pure, BoolValue::known(false)};
          case Lit::Kind::Num:
            return {Purity::Pure, BoolValue::known(truthy(as<Number>(lit)->value))};
          case Lit::Kind::BigInt:
            return {Purity::Pure, BoolValue::known(!as<BigInt>(lit)->value.is_zero())};
          case Lit::Kind::Regex:
            return {Purity::Pure, BoolValue::known(true)};
          case Lit::Kind::JSXText:
            return {whole(e, purity), BoolValue()};
        }
        return {whole(e, purity), BoolValue()};
      }

      case Expr::Kind::Paren:
        return cast_to_bool(*as<ParenExpr>(e)->expr, depth + 1, purity);

      default:
        return {whole(e, purity), BoolValue()};
    }
  }

  BoolResult bin_to_bool(const Expr& e, const BinExpr& b, int depth, bool purity) const {
    switch (b.op) {
      case BinaryOp::Add: {
        const Str* l = as_str_lit(*b.left);
        const Str* r = as_str_lit(*b.right);
        // One non-empty literal makes the joined text non-empty whatever the other side gives. No
        // scan is made and the answer is reported as having effects, so as_pure_bool gives unknown
        // even for `"a" + 1`.
        if ((l != nullptr && !l->value.empty()) || (r != nullptr && !r->value.empty())) {
          return {Purity::MayHaveEffects, BoolValue::known(true)};
        }
        return {whole(e, purity), BoolValue()};
      }
      case BinaryOp::Sub: {
        // The impure form of the conversion is used, so a value can be known beside effects:
        // `(f(), 3) - 3` gives 3 - 3 = 0, known false, and the combined purity carries the
        // effects.
        auto [pl, l] = cast_to_number(*b.left, depth + 1);
        auto [pr, r] = cast_to_number(*b.right, depth + 1);
        if (l.is_known() && r.is_known())
          return {pl + pr, BoolValue::known(truthy(l.get() - r.get()))};
        return {pl + pr, BoolValue()};
      }
      case BinaryOp::Div: {
        NumValue l = as_pure_number(*b.left, depth + 1);
        NumValue r = as_pure_number(*b.right, depth + 1);
        // Division by zero needs no special case: 0 / 0 is NaN and false, 1 / 0 is infinite and
        // true.
        if (l.is_known() && r.is_known())
          return {Purity::Pure, BoolValue::known(truthy(l.get() / r.get()))};
        return {whole(e, purity), BoolValue()};
      }
      case BinaryOp::BitAnd:
      case BinaryOp::BitOr: {
        auto [pl, vl] = cast_to_bool(*b.left, depth + 1, purity);
        auto [pr, vr] = cast_to_bool(*b.right, depth + 1, purity);
        // The whole expression is scanned only when the operands' own answers do not already
        // settle the purity.
        Purity p = (pl + pr).is_pure() ? Purity(Purity::Pure) : whole(e, purity);
        return {p, bitwise_truth(b, vl, vr, depth)};
      }
      case BinaryOp::LogicalOr: {
        // A true left side ends evaluation, so the right side's effects do not happen and only the
        // left purity counts. A true right side also settles the truth, but evaluation may reach
        // it, so both purities are combined.
        auto [pl, vl] = cast_to_bool(*b.left, depth + 1, purity);
        if (vl.is(true)) return {pl, BoolValue::known(true)};
        auto [pr, vr] = cast_to_bool(*b.right, depth + 1, purity);
        if (vr.is(true)) return {pl + pr, BoolValue::known(true)};
        return {whole(e, purity), BoolValue()};
      }
      case BinaryOp::LogicalAnd: {
        // The mirror of `||`: a false left side ends evaluation, and a false right side makes the
        // result false whichever operand is returned.
        auto [pl, vl] = cast_to_bool(*b.left, depth + 1, purity);
        if (vl.is(false)) return {pl, BoolValue::known(false)};
        auto [pr, vr] = cast_to_bool(*b.right, depth + 1, purity);
        if (vr.is(false)) return {pl + pr, BoolValue::known(false)};
        return {whole(e, purity), BoolValue()};
      }
      default:
        return {whole(e, purity), BoolValue()};
    }
  }

  // The truth of `l & r` or `l | r`, computed on ToInt32 of the operands.
  // A falsy operand converts to zero (or is a zero big integer), which
  // decides `&` and, on both sides, `|`; a known non-zero 32-bit operand
  // decides `|`; two known numbers decide either.
  BoolValue bitwise_truth(const BinExpr& b, BoolValue vl, BoolValue vr, int depth) const {
    bool is_and = b.op == BinaryOp::BitAnd;
    if (is_and && (vl.is(false) || vr.is(false))) return BoolValue::known(false);
    if (!is_and && vl.is(false) && vr.is(false)) return BoolValue::known(false);
    // Truthiness cannot decide more than this: 4 and 3 are both true, yet 4 & 3 is 0, so the
    // numbers themselves are needed.
    NumValue l = as_pure_number(*b.left, depth + 1);
    NumValue r = as_pure_number(*b.right, depth + 1);
    if (l.is_known() && r.is_known()) {
      int32_t li = to_int32(l.get()), ri = to_int32(r.get());
      return BoolValue::known(is_and ? (li & ri) != 0 : (li | ri) != 0);
    }
    if (!is_and) {
      // The 32-bit value is tested and not the number: 0.5 and 4294967296 are both true but
      // convert to 0, which would leave `|` undecided.
      if ((l.is_known() && to_int32(l.get()) != 0) || (r.is_known() && to_int32(r.get()) != 0)) {
        return BoolValue::known(true);
      }
    }
    return BoolValue();
  }

  NumResult cast_to_number(const Expr& e, int depth) const {
    if (depth > kMaxDepth) return {Purity::MayHaveEffects, NumValue()};
    switch (e.kind()) {
      case Expr::Kind::Array:
      case Expr::Kind::Object:
      case Expr::Kind::Tpl: {
        // These convert through their text: `[5]` becomes "5" and then 5, `[1, 2]` becomes "1,2"
        // and then NaN. as_pure_string has already refused anything with effects, hence the Pure
        // below.
        StrValue s = as_pure_string(e, depth + 1);
        if (s.is_unknown()) return {Purity::MayHaveEffects, NumValue()};
        return {Purity::Pure, num_from_str(s.get().view())};
      }
      case Expr::Kind::Unary: {
        const auto* u = as<UnaryExpr>(e);
        switch (u->op) {
          case UnaryOp::Minus:
            // Only the negated global Infinity is known; `-5` stays unknown here.
            if (global(*u->arg, "Infinity")) return {Purity::Pure, NumValue::known(-kInf)};
            return {Purity::MayHaveEffects, NumValue()};
          case UnaryOp::Bang: {
            auto [p, v] = cast_to_bool(*u->arg, depth + 1);
            // Known only for a pure operand. The result is the inverted truth as a number: `!0`
            // has a false operand and gives 1.
            if (p.is_pure() && v.is_known())
              return {Purity::Pure, NumValue::known(v.get() ? 0.0 : 1.0)};
            return {Purity::MayHaveEffects, NumValue()};
          }
          case UnaryOp::Void:
            // undefined converts to NaN, and `void` does nothing beyond evaluating its operand, so
            // the operand alone decides the purity.
            return {whole(*u->arg), NumValue::known(kNaN)};
          default:
            return {Purity::MayHaveEffects, NumValue()};
        }
      }
      case Expr::Kind::Seq: {
        const auto& xs = as<SeqExpr>(e)->exprs;
        if (xs.empty()) return {Purity::MayHaveEffects, NumValue()};
        // The value is that of the last element, but the result is marked impure in every case, so
        // as_pure_number never gets a number out of a sequence.
        return {Purity::MayHaveEffects, cast_to_number(*xs.back(), depth + 1).second};
      }
      case Expr::Kind::Ident:
        if (global(e, "Infinity")) return {Purity::Pure, NumValue::known(kInf)};
        if (global(e, "undefined") || global(e, "NaN"))
          return {Purity::Pure, NumValue::known(kNaN)};
        return {Purity::Pure, NumValue()};
      case Expr::Kind::Lit: {
        const Lit& lit = *as<Lit>(e);
        switch (lit.kind()) {
          case Lit::Kind::Str:
            return {Purity::Pure, num_from_str(as<Str>(lit)->value.view())};
          case Lit::Kind::Bool:
            return {Purity::Pure, NumValue::known(as<Bool>(lit)->value ? 1.0 : 0.0)};
          case Lit::Kind::Null:
            return {Purity::Pure, NumValue::known(0.0)};
          case Lit::Kind::Num:
            return {Purity::Pure, NumValue::known(as<Number>(lit)->value)};
          // ToNumber throws for a big integer, and a regular expression converts through methods
          // that a program can replace, so neither gets a number.
          case Lit::Kind::BigInt:
          case Lit::Kind::Regex:
            return {Purity::Pure, NumValue()};
          case Lit::Kind::JSXText:
            return {Purity::MayHaveEffects, NumValue()};
        }
        return {Purity::MayHaveEffects, NumValue()};
      }
      default:
        return {Purity::MayHaveEffects, NumValue()};
    }
  }

  // Drops a number that holds only together with effects, so a known answer can stand in for the
  // expression by itself.
  NumValue as_pure_number(const Expr& e, int depth) const {
    auto [p, v] = cast_to_number(e, depth);
    return p.is_pure() ? v : NumValue();
  }

  // An object literal converts to "[object Object]" only when nothing in it
  // can change the conversion: no spread, no computed key (which could name
  // Symbol.toPrimitive or Symbol.toStringTag) and no member named toString,
  // valueOf or __proto__.
  static bool plain_object_text(const ObjectLit& obj) {
    auto bad_name = [](std::string_view n) {
      return n == "toString" || n == "valueOf" || n == "__proto__";
    };
    // Identifier and string keys are judged by name and a computed key fails. Numeric and
    // big-integer keys pass, since they cannot spell any of the three names.
    auto bad_key = [&](const PropName& k) {
      if (const auto* id = as<Ident>(k)) return bad_name(id->sym.view());
      if (const auto* s = as<Str>(k)) return bad_name(s->value.view());
      return k.kind() == PropName::Kind::Computed;
    };
    for (const PropOrSpread& p : obj.props) {
      const auto* boxed = std::get_if<Box<Prop>>(&p.base());
      if (boxed == nullptr) return false;
      const Prop& prop = **boxed;
      switch (prop.kind()) {
        case Prop::Kind::Shorthand:
          if (bad_name(as<Ident>(prop)->sym.view())) return false;
          break;
        case Prop::Kind::Assign:
          return false;
        case Prop::Kind::KeyValue:
          if (bad_key(as<KeyValueProp>(prop)->key)) return false;
          break;
        case Prop::Kind::Getter:
          if (bad_key(as<GetterProp>(prop)->key)) return false;
          break;
        case Prop::Kind::Setter:
          if (bad_key(as<SetterProp>(prop)->key)) return false;
          break;
        case Prop::Kind::Method:
          if (bad_key(as<MethodProp>(prop)->key)) return false;
          break;
      }
    }
    return true;
  }

  StrValue as_pure_string(const Expr& e, int depth) const {
    if (depth > kMaxDepth) return StrValue();
    switch (e.kind()) {
      case Expr::Kind::Array: {
        // A spread or any other effect makes the text unknown.
        if (ExprExt(e).may_have_side_effects(ctx_)) return StrValue();
        std::string out;
        bool first = true;
        for (const auto& el : as<ArrayLit>(e)->elems) {
          // The separator goes in before the element is looked at, so a hole, null or undefined
          // still leaves its comma: `[1, null, 2]` gives "1,,2".
          if (!first) out.push_back(',');
          first = false;
          if (!el) continue;
          const Expr& x = *el->expr;
          // undefined and null elements join as empty texts.
          TypeValue t = get_type(x, depth + 1);
          // Their own texts would be "null" and "undefined", so they have to be skipped before
          // as_pure_string is asked.
          if (t.is(Type::Undefined) || t.is(Type::Null)) continue;
          StrValue s = as_pure_string(x, depth + 1);
          if (s.is_unknown()) return StrValue();
          out.append(s.get().view());
        }
        return StrValue::known(value::Text::owned(std::move(out)));
      }
      case Expr::Kind::Object:
        // Both tests are needed: the first covers members that alter the conversion, the second
        // the effects of evaluating the members.
        if (!plain_object_text(*as<ObjectLit>(e)) || ExprExt(e).may_have_side_effects(ctx_))
          return StrValue();
        return StrValue::known(value::Text::borrowed("[object Object]"));
      case Expr::Kind::Unary: {
        const auto* u = as<UnaryExpr>(e);
        if (u->op == UnaryOp::Bang) {
          auto [p, v] = cast_to_bool(*u->arg, depth + 1);
          // `v` is the truth of the operand, so the text is the opposite one: `!0` gives "true".
          if (p.is_pure() && v.is_known())
            return StrValue::known(value::Text::borrowed(v.get() ? "false" : "true"));
          return StrValue();
        }
        if (u->op == UnaryOp::Void) {
          if (ExprExt(*u->arg).may_have_side_effects(ctx_)) return StrValue();
          return StrValue::known(value::Text::borrowed("undefined"));
        }
        return StrValue();
      }
      case Expr::Kind::Ident:
        // Each of these globals converts to its own name; any other identifier could hold
        // anything.
        for (std::string_view name : {"Infinity", "undefined", "NaN"}) {
          if (global(e, name))
            return StrValue::known(value::Text::borrowed(as<Ident>(e)->sym.view()));
        }
        return StrValue();
      case Expr::Kind::Lit: {
        const Lit& lit = *as<Lit>(e);
        switch (lit.kind()) {
          case Lit::Kind::Str:
            return StrValue::known(value::Text::borrowed(as<Str>(lit)->value.view()));
          case Lit::Kind::Bool:
            return StrValue::known(value::Text::borrowed(as<Bool>(lit)->value ? "true" : "false"));
          case Lit::Kind::Null:
            return StrValue::known(value::Text::borrowed("null"));
          case Lit::Kind::Num: {
            // This text is a temporary built here and goes in as owned, unlike a string literal's
            // text, which lives in the tree.
            return StrValue::known(value::Text::owned(js_number_text(as<Number>(lit)->value)));
          }
          default:
            return StrValue();
        }
      }
      default:
        return StrValue();
    }
  }

  // Type of an operator that accepts numbers and big integers alike: Number when the operand can
  // only convert to a number, else unknown. `-x` stays unknown for an unknown `x`, which may hold
  // 1n.
  TypeValue numeric_type(const Expr& operand, int depth) const {
    return numeric_only(get_type(operand, depth + 1)) ? TypeValue::known(Type::Number)
                                                      : TypeValue();
  }
  TypeValue numeric_type(const Expr& l, const Expr& r, int depth) const {
    // Both operands must qualify, and an undecided left side spares the walk into the right one.
    if (!numeric_only(get_type(l, depth + 1))) return TypeValue();
    return numeric_type(r, depth);
  }

  TypeValue get_type(const Expr& e, int depth) const {
    if (depth > kMaxDepth) return TypeValue();
    if (const KnownExpr* known = ctx_.known; known != nullptr && known->is(e, ctx_)) {
      // Repeats what a walk starting at this depth would find: past the recorded reach it would
      // run into the cap, so the answer has to be unknown there too.
      return depth <= known->type_reach ? known->type : TypeValue();
    }
    switch (e.kind()) {
      case Expr::Kind::Array:
      case Expr::Kind::Object:
      case Expr::Kind::Fn:
      case Expr::Kind::New:
        return TypeValue::known(Type::Object);

      case Expr::Kind::Unary: {
        const auto* u = as<UnaryExpr>(e);
        switch (u->op) {
          case UnaryOp::Minus:
          case UnaryOp::Tilde:
            return numeric_type(*u->arg, depth);
          // Unary plus throws on a big integer, so any value it does yield is a number, whatever
          // the operand.
          case UnaryOp::Plus:
            return TypeValue::known(Type::Number);
          case UnaryOp::Bang:
          case UnaryOp::Delete:
            return TypeValue::known(Type::Boolean);
          case UnaryOp::TypeOf:
            return TypeValue::known(Type::String);
          case UnaryOp::Void:
            return TypeValue::known(Type::Undefined);
        }
        return TypeValue();
      }
      case Expr::Kind::Update:
        return numeric_type(*as<UpdateExpr>(e)->arg, depth);

      case Expr::Kind::Bin: {
        const auto* b = as<BinExpr>(e);
        switch (b->op) {
          case BinaryOp::EqEq:
          case BinaryOp::NotEq:
          case BinaryOp::EqEqEq:
          case BinaryOp::NotEqEq:
          case BinaryOp::Lt:
          case BinaryOp::LtEq:
          case BinaryOp::Gt:
          case BinaryOp::GtEq:
          case BinaryOp::In:
          case BinaryOp::InstanceOf:
            return TypeValue::known(Type::Boolean);
          // Unsigned shift has no big-integer form: it gives a number or
          // throws.
          case BinaryOp::ZeroFillRShift:
            return TypeValue::known(Type::Number);
          case BinaryOp::LShift:
          case BinaryOp::RShift:
          case BinaryOp::Sub:
          case BinaryOp::Mul:
          case BinaryOp::Div:
          case BinaryOp::Mod:
          case BinaryOp::BitOr:
          case BinaryOp::BitXor:
          case BinaryOp::BitAnd:
          case BinaryOp::Exp:
            return numeric_type(*b->left, *b->right, depth);
          case BinaryOp::Add: {
            // A string on either side makes the result a string. The right side is asked first, so
            // a left-nested chain such as `a + b + "c"` is settled without walking its left part.
            // Number is answered only when may_be_str rules out a string for both types.
            TypeValue r = get_type(*b->right, depth + 1);
            if (r.is(Type::String)) return r;
            TypeValue l = get_type(*b->left, depth + 1);
            if (l.is(Type::String)) return l;
            if (!may_be_str(l) && !may_be_str(r)) return TypeValue::known(Type::Number);
            return TypeValue();
          }
          case BinaryOp::LogicalOr:
          case BinaryOp::LogicalAnd:
            // Either operand may be the result, so both types go into the merge.
            return and_(get_type(*b->left, depth + 1), get_type(*b->right, depth + 1));
          case BinaryOp::NullishCoalescing:
            return TypeValue();
        }
        return TypeValue();
      }

      case Expr::Kind::Assign: {
        const auto* a = as<AssignExpr>(e);
        switch (a->op) {
          case AssignOp::Assign:
            return get_type(*a->right, depth + 1);
          case AssignOp::AddAssign: {
            TypeValue r = get_type(*a->right, depth + 1);
            // A string on the right makes the sum a string; otherwise the target's old value takes
            // part, and its type is not examined.
            return r.is(Type::String) ? r : TypeValue();
          }
          case AssignOp::ZeroFillRShiftAssign:
            return TypeValue::known(Type::Number);
          case AssignOp::SubAssign:
          case AssignOp::MulAssign:
          case AssignOp::DivAssign:
          case AssignOp::ModAssign:
          case AssignOp::LShiftAssign:
          case AssignOp::RShiftAssign:
          case AssignOp::BitOrAssign:
          case AssignOp::BitXorAssign:
          case AssignOp::BitAndAssign:
          case AssignOp::ExpAssign: {
            // The target's current value takes part: a number only when it
            // cannot be a big integer either.
            const Expr* target = a->left.as_expr();
            if (target == nullptr) return TypeValue();
            return numeric_type(*target, *a->right, depth);
          }
          default:
            return TypeValue();
        }
      }

      case Expr::Kind::Member: {
        const auto* m = as<MemberExpr>(e);
        const auto* prop = as<Ident>(m->prop);
        // Only `length` written as a plain name is considered; on an arbitrary object even that
        // property may hold anything.
        if (prop == nullptr || prop->sym.view() != "length") return TypeValue();
        const Expr& obj = *m->obj;
        if (as_str_lit(obj) != nullptr || obj.kind() == Expr::Kind::Array)
          return TypeValue::known(Type::Number);
        if (const auto* id = as<Ident>(obj); id != nullptr && id->sym.view() == "arguments") {
          return TypeValue::known(Type::Number);
        }
        return TypeValue();
      }

      case Expr::Kind::Cond: {
        const auto* c = as<CondExpr>(e);
        // The test is not evaluated, so both branch types are merged even when the condition is
        // constant.
        return and_(get_type(*c->cons, depth + 1), get_type(*c->alt, depth + 1));
      }
      case Expr::Kind::Seq: {
        const auto& xs = as<SeqExpr>(e)->exprs;
        if (xs.empty()) return TypeValue();
        return get_type(*xs.back(), depth + 1);
      }
      case Expr::Kind::Ident:
        if (global(e, "Infinity") || global(e, "NaN")) return TypeValue::known(Type::Number);
        if (global(e, "undefined")) return TypeValue::known(Type::Undefined);
        return TypeValue();
      case Expr::Kind::Lit: {
        switch (as<Lit>(e)->kind()) {
          case Lit::Kind::Str:
            return TypeValue::known(Type::String);
          case Lit::Kind::Bool:
            return TypeValue::known(Type::Boolean);
          case Lit::Kind::Null:
            return TypeValue::known(Type::Null);
          case Lit::Kind::Num:
            return TypeValue::known(Type::Number);
          case Lit::Kind::Regex:
            return TypeValue::known(Type::Object);
          // A big integer stays unknown, which makes numeric_only refuse it, so `1n * 2n` is not
          // called a number.
          default:
            return TypeValue();
        }
      }
      case Expr::Kind::Tpl:
        return TypeValue::known(Type::String);
      default:
        return TypeValue();
    }
  }

 private:
  const ExprCtx& ctx_;
};

// Decides from the syntax alone, without purity or global names, so of the context it needs only
// the known node. False means not established rather than not a string, which is why the cap can
// answer false.
bool is_str_at(const Expr& e, int depth, const KnownExpr* known) {
  if (depth > kMaxDepth) return false;
  if (known != nullptr && known->is(e)) return known->str && depth <= known->str_reach;
  switch (e.kind()) {
    case Expr::Kind::Lit:
      return as<Lit>(e)->kind() == Lit::Kind::Str;
    case Expr::Kind::Tpl:
      return true;
    case Expr::Kind::Unary:
      return as<UnaryExpr>(e)->op == UnaryOp::TypeOf;
    case Expr::Kind::Bin: {
      const auto* b = as<BinExpr>(e);
      // One string side is enough for `+` to join texts, while a conditional needs a string in
      // both branches.
      return b->op == BinaryOp::Add &&
             (is_str_at(*b->left, depth + 1, known) || is_str_at(*b->right, depth + 1, known));
    }
    case Expr::Kind::Assign: {
      const auto* a = as<AssignExpr>(e);
      return (a->op == AssignOp::Assign || a->op == AssignOp::AddAssign) &&
             is_str_at(*a->right, depth + 1, known);
    }
    case Expr::Kind::Cond: {
      const auto* c = as<CondExpr>(e);
      return is_str_at(*c->cons, depth + 1, known) && is_str_at(*c->alt, depth + 1, known);
    }
    case Expr::Kind::Seq: {
      const auto& xs = as<SeqExpr>(e)->exprs;
      return !xs.empty() && is_str_at(*xs.back(), depth + 1, known);
    }
    default:
      return false;
  }
}

}  // namespace

std::pair<Purity, BoolValue> ExprExt::cast_to_bool(const ExprCtx& ctx) const {
  return Analyzer(ctx).cast_to_bool(*e_, 0);
}

BoolValue ExprExt::bool_value(const ExprCtx& ctx) const {
  // Passing false spares the effect scans; the purity that comes back may be a placeholder and is
  // dropped.
  return Analyzer(ctx).cast_to_bool(*e_, 0, false).second;
}

BoolValue ExprExt::as_pure_bool(const ExprCtx& ctx) const {
  auto [p, v] = cast_to_bool(ctx);
  // A value that is known only beside effects becomes unknown, so a caller can use the answer
  // without asking about purity.
  return p.is_pure() ? v : BoolValue();
}

std::pair<Purity, NumValue> ExprExt::cast_to_number(const ExprCtx& ctx) const {
  return Analyzer(ctx).cast_to_number(*e_, 0);
}

NumValue ExprExt::as_pure_number(const ExprCtx& ctx) const {
  return Analyzer(ctx).as_pure_number(*e_, 0);
}

StrValue ExprExt::as_pure_string(const ExprCtx& ctx) const {
  return Analyzer(ctx).as_pure_string(*e_, 0);
}

TypeValue ExprExt::get_type(const ExprCtx& ctx) const { return Analyzer(ctx).get_type(*e_, 0); }

bool ExprExt::is_str() const { return is_str_at(*e_, 0, nullptr); }

bool ExprExt::is_str(const ExprCtx& ctx) const { return is_str_at(*e_, 0, ctx.known); }

// Compares the operator and the addresses without reading through `left` or `right`. A change
// inside an operand that keeps its address goes unnoticed, so a record has to be made once the
// operands are final.
bool KnownExpr::is(const Expr& e) const {
  if (&e != node) return false;
  const auto* b = as<BinExpr>(e);
  return b != nullptr && b->op == op && b->left.get() == left && b->right.get() == right;
}

// The type rules recognise `undefined`, `NaN` and `Infinity` by context, so a type found under
// another context must not be reused. is_str_at does not depend on it and uses the shorter test.
bool KnownExpr::is(const Expr& e, const ExprCtx& ctx) const {
  return is(e) && ctx.unresolved_context == unresolved_context;
}

namespace {

// The deepest start in [0, kMaxDepth] at which `known_at` still holds,
// given that it holds at 0 and, once it fails, fails at every deeper one.
template <class F>
int deepest_known(F known_at) {
  // Halving search that keeps `known_at` true at `lo` and false at `hi`. The first `hi`, 401, lies
  // past the cap and counts as failing without being probed. The gap of 401 closes in at most 9
  // probes.
  int lo = 0;
  int hi = kMaxDepth + 1;
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    (known_at(mid) ? lo : hi) = mid;
  }
  return lo;
}

}  // namespace

// `whole` must be the node that holds `e`, since its address is what later lookups compare. For `a
// + "b"` the string sits one level down, so the answer holds from start depths 0 to 399 and the
// reach is 399; `"b" + x + y` needs two levels and gets 398.
KnownExpr known_expr(const BinExpr& e, const Expr& whole, const ExprCtx& ctx) {
  KnownExpr out;
  out.node = &whole;
  out.op = e.op;
  out.left = e.left.get();
  out.right = e.right.get();
  out.unresolved_context = ctx.unresolved_context;
  // The context's own known node stays in force here, so each probe of the searches below stops at
  // that node instead of walking the chain under it again.
  const Analyzer analyzer(ctx);
  out.type = analyzer.get_type(whole, 0);
  // The search requires an answer at depth 0, so it runs only for a known type. Otherwise the
  // reach stays 0 and a lookup gets unknown at any depth.
  if (out.type.is_known()) {
    out.type_reach = deepest_known([&](int d) { return analyzer.get_type(whole, d).is_known(); });
  }
  out.str = is_str_at(whole, 0, ctx.known);
  if (out.str) {
    out.str_reach = deepest_known([&](int d) { return is_str_at(whole, d, ctx.known); });
  }
  return out;
}

}  // namespace kuv_utils
