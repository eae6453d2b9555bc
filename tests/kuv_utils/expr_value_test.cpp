// What the value analyses answer for each kind of expression.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "build_util.hpp"
#include "kuv_utils/node_access.hpp"

namespace kuv_utils_test {
namespace {

using kuv_utils::ExprExt;
using kuv_utils::Purity;
using kuv_utils::Type;
using kuv_utils::TypeValue;
using Make = std::function<Expr()>;

// Runs the value analyses on small expression trees and compares what they say about purity,
// truth, number, text and type with tables. A row holds a function that builds its expression; the
// loop calls it, wraps the result in ExprExt and asks with the context from ctx(). Names appear in
// a global and a local form, because undefined, NaN and Infinity have a known value only as
// globals. The last tests turn to long operator chains and to KnownExpr, an answer made for one
// node and passed on through ExprCtx::known, which has to agree with the plain walk and fit no
// other node.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Serves as the value of number literals. Rows that expect NaN say so through their kind, since
// comparing with NaN always fails.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

char tv(kuv_utils::BoolValue v) { return v.is_unknown() ? '?' : (v.get() ? 'T' : 'F'); }
char pc(Purity p) { return p.is_pure() ? 'P' : 'M'; }

// Purity and value are separate answers. The row void f() has effects and is still known to be
// false.
struct BoolCase {
  const char* name;
  // Builds a new tree on each call, so a row shares no nodes with another.
  Make make;
  char purity;  // 'P' pure, 'M' may have effects
  char value;   // 'T', 'F' or '?'
};

TEST(CastToBool, ByKindOfExpression) {
  // Bit operators go through ToInt32: 0.5 | 0 truncates to 0, and 4294967296 | 0 is 2^32 modulo
  // 2^32, also 0. One operand can be enough: x & 0 keeps no bit, x | 1 has at least one, and x +
  // 'a' is a text of at least one character. The rows null && f() and 'a' || f() are pure although
  // they contain a call, because the left side decides and the right side does not run.
  const BoolCase cases[] = {
      {"global undefined", [] { return glob("undefined"); }, 'P', 'F'},
      {"local undefined", [] { return loc("undefined"); }, 'P', '?'},
      {"!global undefined", [] { return unary(UnaryOp::Bang, glob("undefined")); }, 'P', 'T'},
      {"!local undefined", [] { return unary(UnaryOp::Bang, loc("undefined")); }, 'P', '?'},
      {"!unresolved name", [] { return unary(UnaryOp::Bang, glob("someGlobal")); }, 'M', '?'},
      {"global NaN", [] { return glob("NaN"); }, 'P', 'F'},
      {"!global NaN", [] { return unary(UnaryOp::Bang, glob("NaN")); }, 'P', 'T'},
      {"local NaN", [] { return loc("NaN"); }, 'P', '?'},
      {"-1", [] { return unary(UnaryOp::Minus, num(1)); }, 'P', 'T'},
      {"-0", [] { return unary(UnaryOp::Minus, num(0)); }, 'P', 'F'},
      {"-x", [] { return unary(UnaryOp::Minus, loc("x")); }, 'M', '?'},
      {"void 0", [] { return unary(UnaryOp::Void, num(0)); }, 'P', 'F'},
      {"void f()", [] { return unary(UnaryOp::Void, f_call()); }, 'M', 'F'},
      {"typeof x", [] { return unary(UnaryOp::TypeOf, loc("x")); }, 'P', '?'},
      {"'' + x", [] { return bin(BinaryOp::Add, str(""), loc("x")); }, 'P', '?'},
      {"'a' + f()", [] { return bin(BinaryOp::Add, str("a"), f_call()); }, 'M', 'T'},
      {"x + 'a'", [] { return bin(BinaryOp::Add, loc("x"), str("a")); }, 'M', 'T'},
      {"NaN - 1", [] { return bin(BinaryOp::Sub, glob("NaN"), num(1)); }, 'P', 'F'},
      {"2 - 2", [] { return bin(BinaryOp::Sub, num(2), num(2)); }, 'P', 'F'},
      {"3 - 2", [] { return bin(BinaryOp::Sub, num(3), num(2)); }, 'P', 'T'},
      {"0 / 0", [] { return bin(BinaryOp::Div, num(0), num(0)); }, 'P', 'F'},
      {"1 / 0", [] { return bin(BinaryOp::Div, num(1), num(0)); }, 'P', 'T'},
      {"x / 1", [] { return bin(BinaryOp::Div, loc("x"), num(1)); }, 'P', '?'},
      {"1 & 2", [] { return bin(BinaryOp::BitAnd, num(1), num(2)); }, 'P', 'F'},
      {"3 & 1", [] { return bin(BinaryOp::BitAnd, num(3), num(1)); }, 'P', 'T'},
      {"x & 0", [] { return bin(BinaryOp::BitAnd, loc("x"), num(0)); }, 'P', 'F'},
      {"f() & 0", [] { return bin(BinaryOp::BitAnd, f_call(), num(0)); }, 'M', 'F'},
      {"x & y", [] { return bin(BinaryOp::BitAnd, loc("x"), loc("y")); }, 'P', '?'},
      {"0.5 | 0", [] { return bin(BinaryOp::BitOr, num(0.5), num(0)); }, 'P', 'F'},
      {"x | 1", [] { return bin(BinaryOp::BitOr, loc("x"), num(1)); }, 'P', 'T'},
      {"4294967296 | 0", [] { return bin(BinaryOp::BitOr, num(4294967296.0), num(0)); }, 'P', 'F'},
      {"1n & 1n", [] { return bin(BinaryOp::BitAnd, bigint(1), bigint(1)); }, 'P', '?'},
      {"0n | 0n", [] { return bin(BinaryOp::BitOr, bigint(0), bigint(0)); }, 'P', 'F'},
      {"x || true", [] { return bin(BinaryOp::LogicalOr, loc("x"), boolean(true)); }, 'P', 'T'},
      {"f() || 1", [] { return bin(BinaryOp::LogicalOr, f_call(), num(1)); }, 'M', 'T'},
      {"'a' || f()", [] { return bin(BinaryOp::LogicalOr, str("a"), f_call()); }, 'P', 'T'},
      {"x || y", [] { return bin(BinaryOp::LogicalOr, loc("x"), loc("y")); }, 'P', '?'},
      {"null && f()", [] { return bin(BinaryOp::LogicalAnd, null(), f_call()); }, 'P', 'F'},
      {"x && 0", [] { return bin(BinaryOp::LogicalAnd, loc("x"), num(0)); }, 'P', 'F'},
      {"x < 1", [] { return bin(BinaryOp::Lt, loc("x"), num(1)); }, 'P', '?'},
      {"x = 0", [] { return assign(AssignOp::Assign, loc("x"), num(0)); }, 'M', 'F'},
      {"x += 1", [] { return assign(AssignOp::AddAssign, loc("x"), num(1)); }, 'M', '?'},
      {"(f(), 1)", [] { return seq(f_call(), num(1)); }, 'M', 'T'},
      {"(x, '')", [] { return seq(loc("x"), str("")); }, 'P', 'F'},
      {"empty sequence", [] { return Expr(SeqExpr{.span = sp(), .exprs = {}}); }, 'P', '?'},
      {"''", [] { return str(""); }, 'P', 'F'},
      {"'a'", [] { return str("a"); }, 'P', 'T'},
      {"true", [] { return boolean(true); }, 'P', 'T'},
      {"null", [] { return null(); }, 'P', 'F'},
      {"0", [] { return num(0); }, 'P', 'F'},
      {"NaN literal", [] { return num(kNaN); }, 'P', 'F'},
      {"0n", [] { return bigint(0); }, 'P', 'F'},
      {"-5n", [] { return bigint(-5); }, 'P', 'T'},
      {"regex", [] { return regex(); }, 'P', 'T'},
      {"JSX text", [] { return jsx_text(); }, 'P', '?'},
      {"[]", [] { return array(); }, 'P', 'T'},
      {"[f()]", [] { return array(el(f_call())); }, 'M', 'T'},
      {"{}", [] { return object(); }, 'P', 'T'},
      {"function", [] { return fn_expr({}); }, 'P', 'T'},
      {"new X", [] { return new_(loc("X")); }, 'M', 'T'},
      {"class", [] { return class_expr(class_node()); }, 'P', 'T'},
      {"(0)", [] { return paren(num(0)); }, 'P', 'F'},
      {"this", [] { return this_(); }, 'P', '?'},
      {"invalid", [] { return invalid(); }, 'M', '?'},
  };
  for (const BoolCase& c : cases) {
    SCOPED_TRACE(c.name);
    Expr e = c.make();
    // The cast gives a value even when evaluating the expression has effects, so the two parts are
    // checked one by one.
    auto [p, v] = ExprExt(e).cast_to_bool(ctx());
    EXPECT_EQ(pc(p), c.purity);
    EXPECT_EQ(tv(v), c.value);
    // The pure form passes a value on only if the expression is pure as well. For (f(), 1) the
    // cast says true, but the pure form says unknown, because replacing the expression by true
    // would lose the call.
    EXPECT_EQ(tv(ExprExt(e).as_pure_bool(ctx())), c.purity == 'P' ? c.value : '?');
  }
}

struct NumCase {
  const char* name;
  Make make;
  char purity;
  // Num compares with value, IsNaN wants a known NaN, and Unk wants no answer at all.
  enum { Num, IsNaN, Unk } kind;
  // Left at 0 in rows of the other two kinds, where it is not read.
  double value = 0;
};

TEST(CastToNumber, ByKindOfExpression) {
  // Arrays and objects become numbers by way of their text: [5] gives "5" and then 5, [] and
  // [null] give "" and then 0, while [1, 2] gives "1,2" and {} gives "[object Object]", both NaN.
  // An object with its own valueOf stays unknown, since that method could return anything. A minus
  // sign is worked out for the global Infinity but not for -1, which is expected to be unknown
  // here even though cast_to_bool can tell that it is true.
  const NumCase cases[] = {
      {"-Infinity", [] { return unary(UnaryOp::Minus, glob("Infinity")); }, 'P', NumCase::Num,
       -kInf},
      {"-local Infinity", [] { return unary(UnaryOp::Minus, loc("Infinity")); }, 'M', NumCase::Unk},
      {"-1", [] { return unary(UnaryOp::Minus, num(1)); }, 'M', NumCase::Unk},
      {"!0", [] { return unary(UnaryOp::Bang, num(0)); }, 'P', NumCase::Num, 1},
      {"!'a'", [] { return unary(UnaryOp::Bang, str("a")); }, 'P', NumCase::Num, 0},
      {"!f()", [] { return unary(UnaryOp::Bang, f_call()); }, 'M', NumCase::Unk},
      {"void 0", [] { return unary(UnaryOp::Void, num(0)); }, 'P', NumCase::IsNaN},
      {"void f()", [] { return unary(UnaryOp::Void, f_call()); }, 'M', NumCase::IsNaN},
      {"~1", [] { return unary(UnaryOp::Tilde, num(1)); }, 'M', NumCase::Unk},
      {"Infinity", [] { return glob("Infinity"); }, 'P', NumCase::Num, kInf},
      {"local Infinity", [] { return loc("Infinity"); }, 'P', NumCase::Unk},
      {"undefined", [] { return glob("undefined"); }, 'P', NumCase::IsNaN},
      {"NaN", [] { return glob("NaN"); }, 'P', NumCase::IsNaN},
      {"local NaN", [] { return loc("NaN"); }, 'P', NumCase::Unk},
      {"'12'", [] { return str(" 12 "); }, 'P', NumCase::Num, 12},
      {"'x'", [] { return str("x"); }, 'P', NumCase::IsNaN},
      {"true", [] { return boolean(true); }, 'P', NumCase::Num, 1},
      {"null", [] { return null(); }, 'P', NumCase::Num, 0},
      {"3.5", [] { return num(3.5); }, 'P', NumCase::Num, 3.5},
      {"1n", [] { return bigint(1); }, 'P', NumCase::Unk},
      {"regex", [] { return regex(); }, 'P', NumCase::Unk},
      {"[]", [] { return array(); }, 'P', NumCase::Num, 0},
      {"[5]", [] { return array(el(num(5))); }, 'P', NumCase::Num, 5},
      {"[null]", [] { return array(el(null())); }, 'P', NumCase::Num, 0},
      {"[1, 2]", [] { return array(el(num(1)), el(num(2))); }, 'P', NumCase::IsNaN},
      {"[void f()]", [] { return array(el(unary(UnaryOp::Void, f_call()))); }, 'M', NumCase::Unk},
      {"[...x]", [] { return array(spread_el(loc("x"))); }, 'M', NumCase::Unk},
      {"{}", [] { return object(); }, 'P', NumCase::IsNaN},
      {"{valueOf() {}}", [] { return object(method(key("valueOf"))); }, 'M', NumCase::Unk},
      {"{a: f()}", [] { return object(kv("a", f_call())); }, 'M', NumCase::Unk},
      {"template", [] { return tpl({}); }, 'M', NumCase::Unk},
      {"(f(), 2)", [] { return seq(f_call(), num(2)); }, 'M', NumCase::Num, 2},
      {"empty sequence", [] { return Expr(SeqExpr{.span = sp(), .exprs = {}}); }, 'M',
       NumCase::Unk},
      {"JSX text", [] { return jsx_text(); }, 'M', NumCase::Unk},
      {"call", [] { return f_call(); }, 'M', NumCase::Unk},
  };
  for (const NumCase& c : cases) {
    SCOPED_TRACE(c.name);
    Expr e = c.make();
    // As with cast_to_bool, a number can be known beside effects: (f(), 2) is 2 and impure.
    auto [p, v] = ExprExt(e).cast_to_number(ctx());
    EXPECT_EQ(pc(p), c.purity);
    switch (c.kind) {
      case NumCase::Unk:
        EXPECT_TRUE(v.is_unknown());
        break;
      case NumCase::IsNaN:
        // An assertion and not an expectation, because the next line calls get(), which needs a
        // known value.
        ASSERT_TRUE(v.is_known());
        EXPECT_TRUE(std::isnan(v.get()));
        break;
      case NumCase::Num:
        ASSERT_TRUE(v.is_known());
        // Exact equality is fine for the infinities. It does not tell -0 from 0.
        EXPECT_EQ(v.get(), c.value);
        break;
    }
    // A pure number needs both halves: (f(), 2) fails on purity, and 1n is pure but has no known
    // number. Only the presence of an answer is compared, as the value was checked above.
    EXPECT_EQ(ExprExt(e).as_pure_number(ctx()).is_known(),
              c.purity == 'P' && c.kind != NumCase::Unk);
  }
}

struct StrCase {
  const char* name;
  Make make;
  // An empty text is a known answer and differs from nullptr: [] expects "".
  const char* text;  // nullptr: unknown
};

TEST(AsPureString, ByKindOfExpression) {
  // Array elements are joined with commas, and null, undefined and holes add empty text, so two
  // holes give ",". A plain object reads "[object Object]", but a toString, valueOf or __proto__
  // key, a computed key or a spread could change that and makes it unknown. Numbers follow
  // JavaScript's notation: plain digits up to 1e20 and down to 1e-6, an exponent from 1e21 and at
  // 1e-7, and "0" for -0.
  const StrCase cases[] = {
      {"[1, [2, 3], null, undefined]",
       [] {
         // The inner array contributes its own text "2,3", and null and undefined contribute
         // nothing between their commas. The four parts "1", "2,3", "" and "" join to "1,2,3,,",
         // where the nesting can no longer be seen.
         return array(el(num(1)), el(array(el(num(2)), el(num(3)))), el(null()),
                      el(glob("undefined")));
       },
       "1,2,3,,"},
      {"[]", [] { return array(); }, ""},
      {"[, ,]", [] { return array(hole(), hole()); }, ","},
      {"[void 0, 1]", [] { return array(el(unary(UnaryOp::Void, num(0))), el(num(1))); }, ",1"},
      {"[true, 'a', {}]", [] { return array(el(boolean(true)), el(str("a")), el(object())); },
       "true,a,[object Object]"},
      {"[...[1]]", [] { return array(spread_el(array(el(num(1))))); }, nullptr},
      {"[f()]", [] { return array(el(f_call())); }, nullptr},
      {"[local undefined]", [] { return array(el(loc("undefined"))); }, nullptr},
      {"{}", [] { return object(); }, "[object Object]"},
      {"{a: 1, b}", [] { return object(kv("a", num(1)), shorthand("b")); }, "[object Object]"},
      {"{a: f()}", [] { return object(kv("a", f_call())); }, nullptr},
      {"{toString() {}}", [] { return object(method(key("toString"))); }, nullptr},
      {"{'valueOf': 1}", [] { return object(kv(str_key("valueOf"), num(1))); }, nullptr},
      {"{__proto__: null}", [] { return object(kv("__proto__", null())); }, nullptr},
      {"{[k]: 1}", [] { return object(kv(computed_key(loc("k")), num(1))); }, nullptr},
      {"{...x}", [] { return object(obj_spread(loc("x"))); }, nullptr},
      {"!0", [] { return unary(UnaryOp::Bang, num(0)); }, "true"},
      {"!1", [] { return unary(UnaryOp::Bang, num(1)); }, "false"},
      {"!f()", [] { return unary(UnaryOp::Bang, f_call()); }, nullptr},
      {"void 0", [] { return unary(UnaryOp::Void, num(0)); }, "undefined"},
      {"void f()", [] { return unary(UnaryOp::Void, f_call()); }, nullptr},
      {"-1", [] { return unary(UnaryOp::Minus, num(1)); }, nullptr},
      {"Infinity", [] { return glob("Infinity"); }, "Infinity"},
      {"undefined", [] { return glob("undefined"); }, "undefined"},
      {"local NaN", [] { return loc("NaN"); }, nullptr},
      {"'x'", [] { return str("x"); }, "x"},
      {"false", [] { return boolean(false); }, "false"},
      {"null", [] { return null(); }, "null"},
      {"1.5", [] { return num(1.5); }, "1.5"},
      {"-0 literal", [] { return num(-0.0); }, "0"},
      {"1e20", [] { return num(1e20); }, "100000000000000000000"},
      {"1e21", [] { return num(1e21); }, "1e+21"},
      {"-2.5e25", [] { return num(-2.5e25); }, "-2.5e+25"},
      {"1e-6", [] { return num(1e-6); }, "0.000001"},
      {"1e-7", [] { return num(1e-7); }, "1e-7"},
      {"1.23e-18", [] { return num(1.23e-18); }, "1.23e-18"},
      {"123.456", [] { return num(123.456); }, "123.456"},
      {"-0.5", [] { return num(-0.5); }, "-0.5"},
      {"0.1 + 0.2", [] { return num(0.1 + 0.2); }, "0.30000000000000004"},
      {"Infinity literal", [] { return num(kInf); }, "Infinity"},
      {"-Infinity literal", [] { return num(-kInf); }, "-Infinity"},
      {"NaN literal", [] { return num(kNaN); }, "NaN"},
      {"template", [] { return tpl({}); }, nullptr},
      {"1n", [] { return bigint(1); }, nullptr},
      {"regex", [] { return regex(); }, nullptr},
  };
  for (const StrCase& c : cases) {
    SCOPED_TRACE(c.name);
    Expr e = c.make();
    auto s = ExprExt(e).as_pure_string(ctx());
    // The null test has to come first, because a string view cannot be compared with a null
    // pointer.
    if (c.text == nullptr) {
      EXPECT_TRUE(s.is_unknown());
    } else {
      ASSERT_TRUE(s.is_known());
      EXPECT_EQ(s.get().view(), c.text);
    }
  }
}

TEST(AsPureString, LiteralTextsAreBorrowedBuiltTextsOwned) {
  Expr s = str("hello");
  auto v = ExprExt(s).as_pure_string(ctx());
  ASSERT_TRUE(v.is_known());
  EXPECT_FALSE(v.get().is_owned());
  // Equal addresses prove that no copy was made. The borrowed view points into the literal's node,
  // so it is usable only while that node lives and keeps its text.
  EXPECT_EQ(v.get().view().data(), std::get<Str>(std::get<Lit>(s.base()).base()).value.data());
  // The joined text "1,2" is stored nowhere in the tree, so the result has to own it.
  Expr a = array(el(num(1)), el(num(2)));
  auto w = ExprExt(a).as_pure_string(ctx());
  ASSERT_TRUE(w.is_known());
  EXPECT_TRUE(w.get().is_owned());
}

struct TypeCase {
  const char* name;
  Make make;
  // An empty optional stands for an unknown type, not for Type::Undefined.
  std::optional<Type> type;
};

TEST(GetType, ByKindOfExpression) {
  // Most arithmetic works on BigInt as well, so Number is claimed only when the operands rule that
  // out: 1 - 2 is a Number, x - 1 is unknown. Unary plus and >>> throw on a BigInt, so they are
  // Number for any operand. For +, a string on either side settles the type, while 1 + {} stays
  // open because an object may turn into text. Logical operators and conditionals have a type when
  // both outcomes share it, as in x ? 1 : 2.
  const TypeCase cases[] = {
      {"[]", [] { return array(); }, Type::Object},
      {"{}", [] { return object(); }, Type::Object},
      {"function", [] { return fn_expr({}); }, Type::Object},
      {"new X", [] { return new_(loc("X")); }, Type::Object},
      {"-1", [] { return unary(UnaryOp::Minus, num(1)); }, Type::Number},
      {"-x", [] { return unary(UnaryOp::Minus, loc("x")); }, std::nullopt},
      {"-1n", [] { return unary(UnaryOp::Minus, bigint(1)); }, std::nullopt},
      {"-{}", [] { return unary(UnaryOp::Minus, object()); }, std::nullopt},
      {"~'a'", [] { return unary(UnaryOp::Tilde, str("a")); }, Type::Number},
      {"~x", [] { return unary(UnaryOp::Tilde, loc("x")); }, std::nullopt},
      {"+x", [] { return unary(UnaryOp::Plus, loc("x")); }, Type::Number},
      {"!x", [] { return unary(UnaryOp::Bang, loc("x")); }, Type::Boolean},
      {"delete x.y", [] { return unary(UnaryOp::Delete, member(loc("x"), "y")); }, Type::Boolean},
      {"typeof x", [] { return unary(UnaryOp::TypeOf, loc("x")); }, Type::String},
      {"void x", [] { return unary(UnaryOp::Void, loc("x")); }, Type::Undefined},
      {"x++", [] { return update(loc("x")); }, std::nullopt},
      {"x == 1", [] { return bin(BinaryOp::EqEq, loc("x"), num(1)); }, Type::Boolean},
      {"x in y", [] { return bin(BinaryOp::In, loc("x"), loc("y")); }, Type::Boolean},
      {"x instanceof y", [] { return bin(BinaryOp::InstanceOf, loc("x"), loc("y")); },
       Type::Boolean},
      {"1 - 2", [] { return bin(BinaryOp::Sub, num(1), num(2)); }, Type::Number},
      {"x - 1", [] { return bin(BinaryOp::Sub, loc("x"), num(1)); }, std::nullopt},
      {"1n * 2n", [] { return bin(BinaryOp::Mul, bigint(1), bigint(2)); }, std::nullopt},
      {"1 ** null", [] { return bin(BinaryOp::Exp, num(1), null()); }, Type::Number},
      {"'2' % true", [] { return bin(BinaryOp::Mod, str("2"), boolean(true)); }, Type::Number},
      {"1 << x", [] { return bin(BinaryOp::LShift, num(1), loc("x")); }, std::nullopt},
      {"x & 1", [] { return bin(BinaryOp::BitAnd, loc("x"), num(1)); }, std::nullopt},
      {"x >>> y", [] { return bin(BinaryOp::ZeroFillRShift, loc("x"), loc("y")); }, Type::Number},
      {"typeof x + 1", [] { return bin(BinaryOp::Add, unary(UnaryOp::TypeOf, loc("x")), num(1)); },
       Type::String},
      {"x + 'a'", [] { return bin(BinaryOp::Add, loc("x"), str("a")); }, Type::String},
      {"1 + null", [] { return bin(BinaryOp::Add, num(1), null()); }, Type::Number},
      {"true + undefined", [] { return bin(BinaryOp::Add, boolean(true), glob("undefined")); },
       Type::Number},
      {"1 + {}", [] { return bin(BinaryOp::Add, num(1), object()); }, std::nullopt},
      {"x + 1", [] { return bin(BinaryOp::Add, loc("x"), num(1)); }, std::nullopt},
      {"1n + 1n", [] { return bin(BinaryOp::Add, bigint(1), bigint(1)); }, std::nullopt},
      {"1 || 2", [] { return bin(BinaryOp::LogicalOr, num(1), num(2)); }, Type::Number},
      {"1 && 'a'", [] { return bin(BinaryOp::LogicalAnd, num(1), str("a")); }, std::nullopt},
      {"x ?? 1", [] { return bin(BinaryOp::NullishCoalescing, loc("x"), num(1)); }, std::nullopt},
      {"x = 'a'", [] { return assign(AssignOp::Assign, loc("x"), str("a")); }, Type::String},
      {"x += 'a'", [] { return assign(AssignOp::AddAssign, loc("x"), str("a")); }, Type::String},
      {"x += 1", [] { return assign(AssignOp::AddAssign, loc("x"), num(1)); }, std::nullopt},
      {"x -= 1", [] { return assign(AssignOp::SubAssign, loc("x"), num(1)); }, std::nullopt},
      {"x >>>= 1", [] { return assign(AssignOp::ZeroFillRShiftAssign, loc("x"), num(1)); },
       Type::Number},
      {"x ||= 1", [] { return assign(AssignOp::OrAssign, loc("x"), num(1)); }, std::nullopt},
      {"'ab'.length", [] { return member(str("ab"), "length"); }, Type::Number},
      {"arguments.length", [] { return member(loc("arguments"), "length"); }, Type::Number},
      {"[].length", [] { return member(array(), "length"); }, Type::Number},
      {"x.length", [] { return member(loc("x"), "length"); }, std::nullopt},
      {"'ab'.size", [] { return member(str("ab"), "size"); }, std::nullopt},
      {"'ab'['length']", [] { return computed_member(str("ab"), str("length")); }, std::nullopt},
      {"x ? 1 : 2", [] { return cond(loc("x"), num(1), num(2)); }, Type::Number},
      {"x ? 1 : 'a'", [] { return cond(loc("x"), num(1), str("a")); }, std::nullopt},
      {"(x, 'a')", [] { return seq(loc("x"), str("a")); }, Type::String},
      {"empty sequence", [] { return Expr(SeqExpr{.span = sp(), .exprs = {}}); }, std::nullopt},
      {"Infinity", [] { return glob("Infinity"); }, Type::Number},
      {"NaN", [] { return glob("NaN"); }, Type::Number},
      {"local Infinity", [] { return loc("Infinity"); }, std::nullopt},
      {"undefined", [] { return glob("undefined"); }, Type::Undefined},
      {"local undefined", [] { return loc("undefined"); }, std::nullopt},
      {"'a'", [] { return str("a"); }, Type::String},
      {"true", [] { return boolean(true); }, Type::Boolean},
      {"null", [] { return null(); }, Type::Null},
      {"1", [] { return num(1); }, Type::Number},
      {"regex", [] { return regex(); }, Type::Object},
      {"1n", [] { return bigint(1); }, std::nullopt},
      {"template", [] { return tpl({}); }, Type::String},
      {"this", [] { return this_(); }, std::nullopt},
      {"call", [] { return f_call(); }, std::nullopt},
      {"class", [] { return class_expr(class_node()); }, std::nullopt},
      {"invalid", [] { return invalid(); }, std::nullopt},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Expr e = c.make();
    TypeValue t = ExprExt(e).get_type(ctx());
    // as_optional turns an unknown type into an empty optional, so one comparison covers both
    // known and unknown rows.
    EXPECT_EQ(t.as_optional(), c.type);
  }
}

TEST(IsStr, ByKindOfExpression) {
  struct Case {
    const char* name;
    Make make;
    // False means that a string could not be proved, not that the value is something else: the
    // plain name x is false here.
    bool is_str;
  };
  // The operator matters as much as the operands: 'a' + x is a string, but 'a' - x is not, and +=
  // differs from -= in the same way. A conditional needs a string in both arms, and a sequence
  // takes the answer of its last expression.
  const Case cases[] = {
      {"'a'", [] { return str("a"); }, true},
      {"template", [] { return tpl(boxes(loc("x"))); }, true},
      {"typeof x", [] { return unary(UnaryOp::TypeOf, loc("x")); }, true},
      {"'a' + x", [] { return bin(BinaryOp::Add, str("a"), loc("x")); }, true},
      {"x + 'a'", [] { return bin(BinaryOp::Add, loc("x"), str("a")); }, true},
      {"x + 1", [] { return bin(BinaryOp::Add, loc("x"), num(1)); }, false},
      {"'a' - x", [] { return bin(BinaryOp::Sub, str("a"), loc("x")); }, false},
      {"x = 'a'", [] { return assign(AssignOp::Assign, loc("x"), str("a")); }, true},
      {"x += 'a'", [] { return assign(AssignOp::AddAssign, loc("x"), str("a")); }, true},
      {"x -= 'a'", [] { return assign(AssignOp::SubAssign, loc("x"), str("a")); }, false},
      {"x ? 'a' : 'b'", [] { return cond(loc("x"), str("a"), str("b")); }, true},
      {"x ? 'a' : 1", [] { return cond(loc("x"), str("a"), num(1)); }, false},
      {"(1, 'a')", [] { return seq(num(1), str("a")); }, true},
      {"empty sequence", [] { return Expr(SeqExpr{.span = sp(), .exprs = {}}); }, false},
      {"x", [] { return loc("x"); }, false},
      {"call", [] { return f_call(); }, false},
      {"1", [] { return num(1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expr e = c.make();
    // Asked without a context, unlike the casts and get_type.
    EXPECT_EQ(ExprExt(e).is_str(), c.is_str);
    // Calls make again, so the boxed expression is a second tree and e stays untouched.
    EXPECT_EQ(ExprExt(bx(c.make())).is_str(), c.is_str);  // the boxed form answers alike
  }
}

// Chains far deeper than any rule needs answer unknown instead of running
// out of stack.
TEST(ValueAnalysis, DeepChainsAnswerWithoutExhaustingTheStack) {
  Expr nots = num(0);
  // The old chain is moved into the new node, so the tree grows at its root and the 0 ends up
  // 100000 levels down.
  for (int i = 0; i < 100000; ++i) nots = unary(UnaryOp::Bang, std::move(nots));
  // An even number of negations of 0 is false. Unknown is accepted in its place, but a wrong known
  // value would not be.
  EXPECT_TRUE(ExprExt(nots).cast_to_bool(ctx()).second.is_unknown());
  EXPECT_TRUE(ExprExt(nots).as_pure_string(ctx()).is_unknown());

  Expr sum = str("a");
  // The sum leans left, so the one string that decides its type sits at the very bottom.
  for (int i = 0; i < 100000; ++i) sum = bin(BinaryOp::Add, std::move(sum), num(1));
  // The value is in fact a string. False is the answer here because it only says that no proof was
  // found.
  EXPECT_FALSE(ExprExt(sum).is_str());
  EXPECT_TRUE(ExprExt(sum).get_type(ctx()).is_unknown());
  // This question gets its definite answer even at this depth: the chain holds nothing but
  // literals, so there is no effect to find.
  EXPECT_FALSE(ExprExt(sum).may_have_side_effects(ctx()));

  // Shallow enough: still answered.
  Expr few = num(0);
  // Ten negations are an even number, so 0 turns true, then false, and ends at false.
  for (int i = 0; i < 10; ++i) few = unary(UnaryOp::Bang, std::move(few));
  EXPECT_TRUE(ExprExt(few).as_pure_bool(ctx()).is(false));
}

// The answers made for one link of a chain and handed to the link above
// give that link the answers a walk down the whole chain gives, on both
// sides of the depth where the walk stops.
TEST(ValueAnalysis, AnswersHandedUpAChainMatchTheWalk) {
  struct Case {
    const char* name;
    // The leftmost operand. It must not be a binary expression itself, or the loop that collects
    // the links would go on into it.
    Make bottom;
    BinaryOp op;
    // Receives the number of the link, which lets a row alternate its operands.
    std::function<Expr(int)> right;
  };
  // The rows differ in where the answer comes from. In 'a' + 1 + 1 the string is only at the
  // bottom, so the walk has to go all the way down. In x + 'a' + x + 'a' a string is at most two
  // links away. In x + x + x there is no answer at any depth.
  const Case cases[] = {
      {"'a' + 1 + 1 ...", [] { return str("a"); }, BinaryOp::Add, [](int) { return num(1); }},
      {"1 + 1 + 1 ...", [] { return num(1); }, BinaryOp::Add, [](int) { return num(1); }},
      {"x + x + x ...", [] { return loc("x"); }, BinaryOp::Add, [](int) { return loc("x"); }},
      {"x + 'a' + x + 'a' ...", [] { return loc("x"); }, BinaryOp::Add,
       [](int i) { return i % 2 == 0 ? str("a") : loc("x"); }},
      {"'a' + x + x ...", [] { return str("a"); }, BinaryOp::Add, [](int) { return loc("x"); }},
      {"typeof x + 1 + 1 ...", [] { return unary(UnaryOp::TypeOf, loc("x")); }, BinaryOp::Add,
       [](int) { return num(1); }},
      {"1 - 1 - 1 ...", [] { return num(1); }, BinaryOp::Sub, [](int) { return num(1); }},
  };
  // Has to exceed the depth at which the walk stops, or only the near side of that limit is
  // tested. Raise it together with the limit.
  constexpr int kLinks = 820;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expr chain = c.bottom();
    // Each link becomes the left operand of the next one, so the left side of link i is link i -
    // 1.
    for (int i = 0; i < kLinks; ++i) chain = bin(c.op, std::move(chain), c.right(i));
    // The links bottom first.
    std::vector<const Expr*> links;
    // Follows the left operands from the root and stops at the bottom, where as<BinExpr> gives
    // null. The pointers go into chain, which is not changed after this.
    for (const Expr* at = &chain; const auto* b = kuv_utils::as<BinExpr>(*at); at = b->left.get()) {
      links.push_back(at);
    }
    // Collected from the root down, but the answer for a link builds on the one below it, so the
    // order is turned round.
    std::reverse(links.begin(), links.end());
    // Empty for the first link, whose left operand is no link and has no answer to hand up.
    std::optional<kuv_utils::KnownExpr> below;
    for (size_t i = 0; i < links.size(); ++i) {
      const Expr& link = *links[i];
      kuv_utils::ExprCtx handed = ctx();
      // Points at the answer for the left operand, stored in below. The context is made anew for
      // each link and does not outlive its round.
      handed.known = below ? &*below : nullptr;
      // The reference answer: a fresh context carries nothing handed up, so this is the plain
      // walk.
      const TypeValue type = ExprExt(link).get_type(ctx());
      const bool is_str = ExprExt(link).is_str();
      // Stops at the first link that differs. Later answers are built on this one, so going on
      // would repeat the same failure for hundreds of links.
      ASSERT_EQ(ExprExt(link).get_type(handed), type) << "link " << i;
      ASSERT_EQ(ExprExt(link).is_str(handed), is_str) << "link " << i;
      // The call still reads the old answer through handed.known while it makes the new one, and
      // below is overwritten only after it returns. From then on handed.known sees the new answer,
      // so handed must not be used for this link again.
      below = kuv_utils::known_expr(*kuv_utils::as<BinExpr>(link), link, handed);
      // The stored answer is checked as well, because it is what the next link will rely on.
      ASSERT_EQ(below->type, type) << "link " << i;
      ASSERT_EQ(below->str, is_str) << "link " << i;
    }
  }
}

// Answers made for a node are not taken for what a rewrite left at its
// place, nor under another context.
TEST(ValueAnalysis, AnswersMadeForANodeServeThatNodeAlone) {
  Expr e = bin(BinaryOp::Add, str("a"), loc("x"));
  // Made for this node, with its present operator and operands, under this context.
  const kuv_utils::KnownExpr known = kuv_utils::known_expr(*kuv_utils::as<BinExpr>(e), e, ctx());
  EXPECT_TRUE(known.is(e, ctx()));
  kuv_utils::ExprCtx other = ctx();
  // Everything else in the context is the same, so this one field has to be enough to refuse the
  // answer.
  other.unresolved_context = kLocal;
  EXPECT_FALSE(known.is(e, other));
  // Changes the node in place. Its address stays the same, so comparing addresses alone would
  // wrongly accept the old answer.
  kuv_utils::as_mut<BinExpr>(e)->op = BinaryOp::Sub;
  EXPECT_FALSE(known.is(e));
  // Puts the operator back, so that the next refusal can come only from the replaced operand.
  kuv_utils::as_mut<BinExpr>(e)->op = BinaryOp::Add;
  // The operator is + again and the node is in the same place, but its right side is now a
  // different expression.
  kuv_utils::as_mut<BinExpr>(e)->right = bx(str("b"));
  EXPECT_FALSE(known.is(e));
  Expr elsewhere = bin(BinaryOp::Add, str("a"), loc("x"));
  // This tree has the same shape and content as the first one had. It is refused all the same,
  // since an answer belongs to a node and not to its form.
  EXPECT_FALSE(known.is(elsewhere));
}

}  // namespace
}  // namespace kuv_utils_test
