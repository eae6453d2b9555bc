// The expression simplifier on parsed modules, resolved first with a fresh
// unresolved mark as the bundle loader does. Each table row simplifies a
// source and compares the module with a parsed expected source, tree against
// tree (spans, hygiene contexts and literal raw texts aside; grouping
// parentheses too, except where a row is about them). One table per group
// of rules: structure and walk order, operator folding, member reads of
// literals; the evaluation functions are called on parsed operands.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_common/hygiene.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"
#include "kuv_transforms_optimization/catalogue.hpp"
#include "kuv_transforms_optimization/simplify/expr.hpp"
#include "kuv_visit/visit.hpp"
#include "parsed_source.hpp"
#include "print_util.hpp"
#include "stack_thread.hpp"

namespace kuv_simplify_expr_test {
namespace {

using namespace kuv_ast;
using kuv_common::HygieneMark;
using kuv_transforms_optimization::SimplifyExpr;

// What a row says about the pass's `changed` flag.
enum class Changed { Unstated, Yes, No };

struct Case {
  std::string_view source;
  std::string_view expected;  // empty: the source is left as it is
  Changed changed = Changed::Unstated;
  bool keep_parens = false;  // the row is about grouping parentheses
};

// Leaves only what the comparison is about. A made literal has no raw text,
// and an expected source writes a negative number as `-n`, which the pass
// has already folded in its own tree.
struct Normalize : kuv_visit::VisitMut<Normalize> {
  bool strip_parens = true;
  bool fold_minus = false;
  void visit_mut_str(Str& s) { s.raw.reset(); }
  void visit_mut_number(Number& n) { n.raw.reset(); }
  void visit_mut_expr(Expr& e) {
    while (auto* p = std::get_if<ParenExpr>(&e.base())) {
      if (!strip_parens) break;
      Expr inner = std::move(*p->expr);
      e = std::move(inner);
    }
    kuv_visit::visit_mut_expr(*this, e);
    if (!fold_minus) return;
    auto* u = std::get_if<UnaryExpr>(&e.base());
    if (u == nullptr || u->op != UnaryOp::Minus) return;
    auto* lit = std::get_if<Lit>(&u->arg->base());
    auto* num = lit == nullptr ? nullptr : std::get_if<Number>(&lit->base());
    if (num != nullptr) e = Expr(Lit(Number{.span = u->span, .value = -num->value, .raw = {}}));
  }
};

// A parsed module under a hygiene table of its own, resolved as the loader
// resolves it.
struct Resolved {
  kuv_common::HygieneGlobals globals;
  std::optional<kuv_common::HygieneScope> scope;
  kuv_test::Parsed parsed;
  HygieneMark unresolved;

  explicit Resolved(std::string_view source) {
    scope.emplace(globals);
    parsed = kuv_test::parse_source(source);
    unresolved = HygieneMark::fresh();
    if (!parsed.module) return;
    kuv_transforms_base::resolver::resolver(unresolved, HygieneMark::fresh(), false)
        .visit_mut_module(*parsed.module);
  }
  SimplifyExpr pass() const { return kuv_transforms_optimization::expr_simplifier(unresolved); }
  // Runs the pass as the loader does; answers its `changed`.
  bool simplify() {
    SimplifyExpr p = pass();
    p.visit_mut_module_items(parsed.module->body);
    return p.changed();
  }
};

std::string printed(const kuv_test::Parsed& parsed) {
  kuv_kotlin_codegen::test::Printed p = kuv_kotlin_codegen::test::print_parsed(parsed);
  return p.err.empty() ? p.kt : p.kt + "print error: " + p.err;
}

void expect_same_module(Resolved& actual, std::string_view expected, bool keep_parens) {
  Resolved wanted(expected);
  ASSERT_TRUE(wanted.parsed.module.has_value()) << "expected source: " << expected;
  Normalize mine;
  mine.strip_parens = !keep_parens;
  mine.visit_mut_module(*actual.parsed.module);
  Normalize theirs;
  theirs.strip_parens = !keep_parens;
  theirs.fold_minus = true;
  theirs.visit_mut_module(*wanted.parsed.module);
  bool equal = false;
  {
    EqIgnoreCtxtScope by_text;
    equal = actual.parsed.module->eq_ignore_span(*wanted.parsed.module);
  }
  EXPECT_TRUE(equal) << "got:\n"
                     << printed(actual.parsed) << "expected:\n"
                     << printed(wanted.parsed);
}

void run_case(const Case& c) {
  SCOPED_TRACE(std::string("source: ") + std::string(c.source));
  Resolved actual(c.source);
  ASSERT_TRUE(actual.parsed.module.has_value()) << actual.parsed.err;
  const bool changed = actual.simplify();
  if (c.changed != Changed::Unstated) {
    EXPECT_EQ(changed, c.changed == Changed::Yes);
  }
  expect_same_module(actual, c.expected.empty() ? c.source : c.expected, c.keep_parens);
}

void run_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) run_case(c);
}

// ---------------------------------------------------------------- structure

TEST(SimplifyExprStructure, ParenthesesSequencesAndSpreads) {
  run_table({
      {"((a));", "a;", Changed::Yes, true},
      {"(x as T);", "", Changed::No, true},
      // The printers cannot call a function, arrow or class expression, nor
      // read its members, without its parentheses.
      {"g((function (): number { return 1; })());", "", Changed::No, true},
      {"const f = (function (): number { return 2; })();", "", Changed::No, true},
      {"(() => { g(); })();", "", Changed::No, true},
      {"((class {}));", "(class {});", Changed::Yes, true},
      {"(1, 2);", "2;", Changed::Yes},
      // Identifiers stay outside callee position; literals go.
      {"(a, b, c);", ""},
      {"(1, 's', c);", "c;", Changed::Yes},
      {"([a, , b], c);", "(a, b, c);", Changed::Yes},
      {"([...a], c);", ""},
      {"[1, ...[2, , 3], ...b];", "[1, 2, void 0, 3, ...b];", Changed::Yes},
      {"[...[...x]];", "[...x];", Changed::Yes},
      {"({ a: 1, ...{ b: 2, c() {} }, ...{ get d(): number { return 1 } } });",
       "({ a: 1, b: 2, c() {}, ...{ get d(): number { return 1 } } });", Changed::Yes},
      {"({ ...{ a, b: 1 } });", "({ a, b: 1 });", Changed::Yes},
      {"({ ...{ set a(v: number) {} } });", ""},
      {"({ ...x });", ""},
  });
}

TEST(SimplifyExprStructure, CalleeForms) {
  run_table({
      {"(0, a.b)();", ""},
      {"(1, a.b)();", "(0, a.b)();", Changed::Yes},
      {"(f(), a.b)();", "(0, f(), a.b)();"},
      // Not a member access last: nothing in the callee is touched.
      {"(x, y)();", ""},
      {"(x, 1 + 2, y)();", ""},
      {"(true && a.b)();", "(0, a.b)();", Changed::Yes},
      {"(0, eval)('x');", ""},
      // A global read may throw, so it stays; a local's read goes.
      {"(x, a.b)();", ""},
      {"let x = 1; (x, a.b)();", "let x = 1; (0, a.b)();", Changed::Yes},
      // Out of callee position the same sequence loses its head.
      {"(0, a.b);", "a.b;", Changed::Yes},
      {"(1 + 2)(3 * 4);", "3(12);"},
      // A function body is a list of its own: the callee flag stops there.
      {"function f() {} function g() {} (function (): any { return [f, g][0]; })();",
       "function f() {} function g() {} (function (): any { return f; })();"},
  });
}

TEST(SimplifyExprStructure, PartsNeverEnteredAndAssignmentTargets) {
  run_table({
      {"(1 + 2)?.b.c;", "", Changed::No, true},
      {"a?.[1 + 2];", "", Changed::No},
      {"delete o[1 + 2]; delete [1, 2][0];", "", Changed::No},
      {"void (1 + 2);", "void 0;", Changed::Yes},
      {"'abc'.length = 5;", "", Changed::No},
      {"'abc'.length++;", "", Changed::No},
      {"--[1, 2][0];", ""},
      // Operators still fold inside a target; the value side is no target.
      {"a[1 + 2] = 'abc'.length;", "a[3] = 3;"},
      {"for (a['x'.length] of o) {}", ""},
      {"for (const k in { a: 1 }['a' + 'b']) { 'abc'.length; }",
       "for (const k in { a: 1 }['ab']) { 3; }"},
      {"if (x) 'ab'.length; else while (y) l: 'abc'.length;", "if (x) 2; else while (y) l: 3;"},
  });
}

TEST(SimplifyExprStructure, PatternDefaultsAndLoopHeads) {
  run_table({
      {"function f(a: number = undefined) {}", "function f(a: number) {}", Changed::Yes},
      {"[x = void 0] = y;", "[x] = y;", Changed::Yes},
      {"const { a = void 0 } = o;", "const { a = void 0 } = o;"},
      {"function f(a: number = void f()) {}", ""},
      // A local `undefined` is no default value.
      {"function f(undefined: number, a: number = undefined) {}", "", Changed::No},
      {"for (let i = 1 + 1; i < 2 * 3; i += 'ab'.length) {}", "for (let i = 2; i < 6; i += 2) {}"},
      {"for (const [a = undefined] of xs) {}", "for (const [a] of xs) {}"},
  });
}

// The forms that only a pass makes: a one-element sequence (no change
// reported) and a `for` initializer that is an empty sequence.
TEST(SimplifyExprStructure, FormsMadeByPasses) {
  {
    Resolved r("a;");
    ASSERT_TRUE(r.parsed.module.has_value());
    auto& stmt = std::get<ExprStmt>(std::get<Stmt>(r.parsed.module->body[0].base()).base());
    std::vector<Box<Expr>> one;
    one.push_back(std::move(stmt.expr));
    stmt.expr = Box<Expr>(Expr(SeqExpr{.span = {}, .exprs = std::move(one)}));
    EXPECT_FALSE(r.simplify());
    expect_same_module(r, "a;", false);
  }
  {
    // The dialect writes no tagged templates; one is put together from a
    // tag and a template. The tag is a callee, the template's values are
    // not: out of callee position the same read folds (see CalleeForms).
    Resolved r("function f() {} function g() {} [f, g][0]; `t${'ab'.length}`;");
    ASSERT_TRUE(r.parsed.module.has_value());
    auto& body = r.parsed.module->body;
    auto& tag_stmt = std::get<ExprStmt>(std::get<Stmt>(body[2].base()).base());
    auto& tpl_stmt = std::get<ExprStmt>(std::get<Stmt>(body[3].base()).base());
    Tpl tpl = std::move(std::get<Tpl>(tpl_stmt.expr->base()));
    body.pop_back();
    TaggedTpl tagged{.span = {},
                     .tag = std::move(tag_stmt.expr),
                     .type_params = std::nullopt,
                     .tpl = std::move(tpl)};
    tag_stmt.expr = Box<Expr>(Expr(Box<TaggedTpl>(std::move(tagged))));
    r.simplify();
    const TaggedTpl& made = *std::get<Box<TaggedTpl>>(tag_stmt.expr->base());
    EXPECT_EQ(made.tag->kind(), Expr::Kind::Member);
    ASSERT_EQ(made.tpl.exprs.size(), 1u);
    const auto* lit = std::get_if<Lit>(&made.tpl.exprs[0]->base());
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(std::get<Number>(*lit).value, 2.0);
  }
  {
    Resolved r("for (x; 1 + 1; ) {}");
    ASSERT_TRUE(r.parsed.module.has_value());
    auto& loop = std::get<ForStmt>(std::get<Stmt>(r.parsed.module->body[0].base()).base());
    *std::get<Box<Expr>>(loop.init->base()) = Expr(SeqExpr{.span = {}, .exprs = {}});
    r.simplify();
    expect_same_module(r, "for (; 2; ) {}", false);
  }
}

// ---------------------------------------------------------------- operators

TEST(SimplifyExprOperators, Unary) {
  run_table({
      {"-(5);", "-5;", Changed::Yes},
      {"- -5;", "5;"},
      {"-NaN;", "NaN;"},
      {"-Infinity;", ""},
      {"+'12';", "12;"},
      {"+'abc';", "NaN;"},
      {"+f();", ""},
      {"~5;", "-6;"},
      {"~-1;", "0;"},
      {"~4294967295;", "0;"},
      {"~4294967296;", "0;"},
      {"~-3000000000;", "2147483647;"},
      {"~1.5;", ""},
      {"!0; !1;", "", Changed::No},
      {"!'a';", "false;"},
      {"![];", "false;"},
      {"!function () {}();", ""},
      {"!(f(), 0);", "(f(), true);"},
      {"typeof x;", ""},
      {"typeof (f(), 1);", ""},
      {"typeof 'a'; typeof {}; typeof function () {}; typeof null; typeof void 0;",
       "'string'; 'object'; 'function'; 'object'; 'undefined';"},
      {"typeof undefined;", "'undefined';"},
      {"function f(undefined: number): string { return typeof undefined; }",
       "function f(undefined: number): string { return 'undefined'; }"},
      {"void f();", ""},
      {"void 1;", "void 0;", Changed::Yes},
      {"void 0;", "", Changed::No},
  });
}

TEST(SimplifyExprOperators, Binary) {
  run_table({
      {"1 + 2;", "3;"},
      {"'a' + 1;", "'a1';"},
      {"'a' + 'b';", "'ab';"},
      // A chain of `+` folds from its first operand up to the first link
      // whose text is unknown; the literals after that stay apart.
      {"'a' + 'b' + 'c' + 'd';", "'abcd';"},
      {"'a' + 'b' + 'c' + x + 'd' + 'e';", "'abc' + x + 'd' + 'e';"},
      {"'a' + 'b' + 2 + 'c' + true;", "'ab2ctrue';"},
      {"1 + 2 + 'c' + 'd';", "'3cd';"},
      {"x + 'a' + 'b';", ""},
      {"'a' + ('b' + 'c' + 'd') + 'e';", "'abcde';"},
      {"f('a' + 'b' + 'c') + 'd' + 'e';", "f('abc') + 'd' + 'e';"},
      {"[1, 2] + 'x';", "'1,2x';"},
      {"1 / 0;", ""},
      {"5 % 0;", ""},
      {"0.1 + 0.2;", ""},
      {"10 * 10;", "100;"},
      {"1 / 3;", ""},
      {"x * 2 * 3;", "x * 6;"},
      {"2 * 3 * x;", "6 * x;"},
      {"x * 2 + 3;", ""},
      {"a | 1 | 2;", "a | 3;"},
      {"x - 2 - 3;", ""},
      {"1 << 1.5; 1.5 << 1; 1 << 32;", ""},
      {"-1 >>> 0;", "4294967295;"},
      {"1 << 31;", "-2147483648;"},
      {"null == undefined;", "true;"},
      {"'1' == 1;", "true;"},
      {"NaN === NaN;", "false;"},
      {"function f(NaN: number): boolean { return NaN !== NaN; }",
       "function f(NaN: number): boolean { return true; }"},
      {"let x = 1; x < x;", "let x = 1; false;"},
      // Reading a global may throw: the reads stay, and with them the
      // comparison, rather than a sequence the source did not write.
      {"x < x;", ""},
      {"x <= x;", ""},
      {"NaN >= 1;", "false;"},
      {"'a' < 'b'; 2 > 1;", "true; true;"},
      {"f() === 1;", ""},
      {"[] instanceof Object;", "true;"},
      {"let X = 1; 1 instanceof X;", "let X = 1; false;"},
      {"1 instanceof X;", ""},
      {"let Object = 1; [] instanceof Object;", ""},
      {"'a' in o; a ?? 1; null ?? 1;", ""},
  });
}

TEST(SimplifyExprOperators, LogicalAndConditional) {
  run_table({
      {"false && f();", "false;"},
      {"true && f();", "f();"},
      {"true && a.b;", "a.b;"},
      {"0 || eval;", "eval;"},
      {"1 || f();", "1;"},
      {"g() || x;", ""},
      {"(g(), true) && x;", "((g(), true), x);"},
      {"1 ? a.b : c;", "a.b;"},
      {"0 ? a : b;", "b;"},
      {"(f(), 1) ? a : b;", "((f(), 1), a);"},
      {"x ? 1 : 2;", ""},
  });
}

// Neither target has a comma operator: a fold drops what does nothing in
// front of its value, keeps `(0, v)` only where `v` is called, and is not
// made where effects would have to go in front of a value as a sequence the
// source did not write.
TEST(SimplifyExprOperators, FoldsWriteNoSequenceTheSourceDidNot) {
  run_table({
      {"class A { p = 'x'; t(): string { return 'ab'.length > 1 ? this.p : 'no'; } }",
       "class A { p = 'x'; t(): string { return this.p; } }"},
      {"const L = 'abc'; L.length < 4 || true ? 'yes' : 'no';", "", Changed::No},
      {"f() || true ? 1 : 2;", "", Changed::No},
      {"!f();", "", Changed::No},
      {"f() * 0 + 1;", "", Changed::No},
      {"g(1 ? a.b : c); h(true && eval);", "g(a.b); h(eval);"},
      // Only the callee itself is called: a member read of it is a value.
      {"(1 ? a.b : c).d();", "a.b.d();"},
      {"(1 ? a.b : c)();", "(0, a.b)();"},
      {"(0 || eval)('x');", "(0, eval)('x');"},
      {"new (1 ? a.B : c)();", "new a.B();"},
  });
}

// ---------------------------------------------------------------- member reads

TEST(SimplifyExprMembers, StringsCountUtf16Units) {
  run_table({
      {"'abc'.length;", "3;", Changed::Yes},
      {"'h\u00e9llo'.length;", "5;"},
      {"'\U0001F600'.length;", "2;"},
      {"'a\U0001F600b'.length;", "4;"},
      {"'a\U0001F600b'[3];", "'b';"},
      {"'a\U0001F600b'[0];", "'a';"},
      // Half of a surrogate pair, or past the end.
      {"'\U0001F600'[0]; '\U0001F600'[1]; '\u00e9'[1];", "", Changed::No},
      // Lone surrogate escapes keep their text: nothing is known of them.
      {"'\\uD800'.length; '\\u{D800}'[0]; 'a\\ud83d'.length;", "", Changed::No},
      {"'\\u0041'.length;", "1;"},
      {"'abc'[1];", "'b';"},
      {"'abc'[3]; 'abc'[1.5]; 'abc'['1']; 'abc'.foo;", "", Changed::No},
      {"'abc'[-1];", ""},
      // `length` is read whatever the position, so a call of it stays one.
      {"'abc'.length();", "3();"},
      {"'abc'.charAt(0);", ""},
  });
}

TEST(SimplifyExprMembers, ArraysAndObjects) {
  run_table({
      {"[1, , 3].length;", "3;"},
      {"[f(), 2].length; [...a].length;", ""},
      {"[1, 2, 3][1];", "2;"},
      {"[f(), 2, 3][1];", ""},
      {"[f(), , 3][1];", ""},
      {"[f(), , h()][1];", ""},
      {"[1, g()][0];", ""},
      {"[1, , 3][1];", "void 0;"},
      {"[1, 2][2];", ""},
      {"[f, g][0]();", ""},
      {"({ a: 1, b: 2 }).b;", "2;"},
      {"({ a: 1, a: 2 }).a;", "2;"},
      {"({ 'a': 1, b: 2 }).a;", "1;"},
      {"({ a: 1 }).c; ({ a: x }).a; ({ yield: 1 }).yield; ({ a: 1 })['a']; ({ a: 1 }).length;", ""},
      {"({ a: 1, get b(): number { return 2; } }).a;", ""},
      {"({ a: 1 }).a();", ""},
  });
}

// ---------------------------------------------------------------- evaluation

// The operands of the binary expression (or the elements of the array
// literal) that a one-statement source holds, simplified first as the pass
// would have done before folding them.
struct Operands {
  Resolved resolved;
  const Expr* l = nullptr;
  const Expr* r = nullptr;
  explicit Operands(std::string_view source) : resolved(source) {
    if (!resolved.parsed.module) return;
    resolved.simplify();
    auto& stmt = std::get<ExprStmt>(std::get<Stmt>(resolved.parsed.module->body[0].base()).base());
    if (const auto* arr = std::get_if<ArrayLit>(&stmt.expr->base())) {
      l = arr->elems[0]->expr.get();
      r = arr->elems[1]->expr.get();
    }
  }
};

enum class Fn { Arith, Shift, Rel, RelNegated, Eq, StrictEq };

struct EvalCase {
  Fn fn;
  BinaryOp op;                // for Arith and Shift
  std::string_view operands;  // an array literal of the two operands
  std::string_view want;      // "?" for unknown, "true"/"false", or a number
};

TEST(SimplifyExprEvaluation, OnParsedOperands) {
  const std::vector<EvalCase> cases = {
      {Fn::Arith, BinaryOp::Add, "[true, 1];", "2"},
      {Fn::Arith, BinaryOp::Add, "[null, 1];", "1"},
      {Fn::Arith, BinaryOp::Add, "[undefined, 1];", "NaN"},
      {Fn::Arith, BinaryOp::Add, "['5', 1];", "?"},
      {Fn::Arith, BinaryOp::Sub, "['5', 1];", "?"},
      {Fn::Arith, BinaryOp::Mod, "[5, -3];", "2"},
      {Fn::Arith, BinaryOp::Mod, "[-5, 3];", "-2"},
      {Fn::Arith, BinaryOp::Mod, "[5, 0];", "?"},
      {Fn::Arith, BinaryOp::Div, "[5, 0];", "?"},
      {Fn::Arith, BinaryOp::Div, "[0, 0];", "?"},
      {Fn::Arith, BinaryOp::Div, "[1, 3];", "?"},
      {Fn::Arith, BinaryOp::Exp, "[2, 0];", "1"},
      {Fn::Arith, BinaryOp::Exp, "[x, 0];", "?"},
      {Fn::Arith, BinaryOp::Exp, "[(a ? 1 : 2), 0];", "1"},
      {Fn::Arith, BinaryOp::Add, "[0.1, 0.2];", "?"},
      {Fn::Arith, BinaryOp::Mul, "[10, 10];", "100"},
      {Fn::Arith, BinaryOp::BitOr, "[5, 0.5];", "5"},
      {Fn::Arith, BinaryOp::BitAnd, "[-1, 0xffff];", "65535"},
      {Fn::Arith, BinaryOp::BitOr, "[2147483648, 0];", "-2147483648"},
      {Fn::Arith, BinaryOp::BitXor, "[5, 1];", "4"},
      {Fn::Shift, BinaryOp::LShift, "[1, 31];", "-2147483648"},
      {Fn::Shift, BinaryOp::ZeroFillRShift, "[-1, 28];", "15"},
      {Fn::Shift, BinaryOp::ZeroFillRShift, "[-1, 0];", "4294967295"},
      {Fn::Shift, BinaryOp::RShift, "[-8, 1];", "-4"},
      {Fn::Shift, BinaryOp::LShift, "[1, -1];", "?"},
      {Fn::Shift, BinaryOp::LShift, "[1, 32];", "?"},
      {Fn::Shift, BinaryOp::LShift, "[1.5, 1];", "?"},
      {Fn::Shift, BinaryOp::LShift, "[1, 1.5];", "?"},
      {Fn::Shift, BinaryOp::LShift, "[x, 1];", "?"},
      {Fn::Rel, {}, "['a', 'b'];", "true"},
      {Fn::Rel, {}, "['a', '\\v'];", "?"},
      {Fn::Rel, {}, "['10', '9'];", "true"},
      {Fn::Rel, {}, "[10, '9'];", "false"},
      {Fn::Rel, {}, "['\u00e9', 'z'];", "false"},
      {Fn::Rel, {}, "['ab', 'abc'];", "true"},
      {Fn::Rel, {}, "[NaN, 1];", "false"},
      {Fn::RelNegated, {}, "[NaN, 1];", "true"},
      {Fn::Rel, {}, "[x, x];", "false"},
      {Fn::RelNegated, {}, "[x, x];", "?"},
      {Fn::Rel, {}, "[typeof a, typeof a];", "false"},
      {Fn::RelNegated, {}, "[typeof a, typeof a];", "false"},
      {Fn::Eq, {}, "[null, 0];", "false"},
      {Fn::Eq, {}, "['', 0];", "true"},
      {Fn::Eq, {}, "[true, 1];", "true"},
      {Fn::Eq, {}, "[[], 0];", "?"},
      {Fn::Eq, {}, "[{}, 'x'];", "?"},
      {Fn::Eq, {}, "[null, undefined];", "true"},
      {Fn::Eq, {}, "[x, 1];", "?"},
      {Fn::StrictEq, {}, "[typeof a, typeof a];", "true"},
      {Fn::StrictEq, {}, "[NaN, 1];", "false"},
      {Fn::StrictEq, {}, "[-0, 0];", "true"},
      {Fn::StrictEq, {}, "['a', 1];", "false"},
      {Fn::StrictEq, {}, "['a\\v', 'a\\v'];", "?"},
      {Fn::StrictEq, {}, "[!x, !x];", "?"},
      {Fn::StrictEq, {}, "[true, !0];", "true"},
      {Fn::StrictEq, {}, "[[], []];", "?"},
  };
  for (const EvalCase& c : cases) {
    SCOPED_TRACE(std::string(c.operands) + " " + std::string(c.op.as_str()));
    Operands o(c.operands);
    ASSERT_NE(o.l, nullptr);
    const SimplifyExpr pass = o.resolved.pass();
    std::string got = "?";
    auto number = [](kuv_utils::NumValue v) {
      return v.is_unknown() ? std::string("?") : kuv_ast::number_display(v.get());
    };
    auto boolean = [](kuv_utils::BoolValue v) {
      return v.is_unknown() ? std::string("?") : std::string(v.get() ? "true" : "false");
    };
    switch (c.fn) {
      case Fn::Arith:
        got = number(pass.perform_arithmetic_op(c.op, *o.l, *o.r));
        break;
      case Fn::Shift:
        got = number(SimplifyExpr::try_fold_shift(pass.expr_ctx(), c.op, *o.l, *o.r));
        break;
      case Fn::Rel:
        got = boolean(pass.perform_abstract_rel_cmp(*o.l, *o.r, false));
        break;
      case Fn::RelNegated:
        got = boolean(pass.perform_abstract_rel_cmp(*o.l, *o.r, true));
        break;
      case Fn::Eq:
        got = boolean(pass.perform_abstract_eq_cmp({}, *o.l, *o.r));
        break;
      case Fn::StrictEq:
        got = boolean(pass.perform_strict_eq_cmp(*o.l, *o.r));
        break;
    }
    EXPECT_EQ(got, c.want);
  }
}

Expr number_at(double v, kuv_common::SourceSpan span) {
  return Expr(Lit(Number{.span = span, .value = v, .raw = std::nullopt}));
}

// The length rule compares the folded text with the operands' source; nodes
// that passes made have none, and fold whatever their text.
TEST(SimplifyExprEvaluation, LengthRuleNeedsSourceSpans) {
  Operands o("[0.1, 0.2];");
  ASSERT_NE(o.l, nullptr);
  const SimplifyExpr pass = o.resolved.pass();
  EXPECT_TRUE(pass.perform_arithmetic_op(BinaryOp::Add, *o.l, *o.r).is_unknown());
  const kuv_utils::NumValue made =
      pass.perform_arithmetic_op(BinaryOp::Add, number_at(0.1, {}), number_at(0.2, {}));
  ASSERT_TRUE(made.is_known());
  EXPECT_EQ(made.get(), 0.1 + 0.2);
  // One made operand is enough.
  EXPECT_TRUE(pass.perform_arithmetic_op(BinaryOp::Add, *o.l, number_at(0.2, {})).is_known());
  // Operands in reverse source order are not measured.
  EXPECT_TRUE(pass.perform_arithmetic_op(BinaryOp::Add, *o.r, *o.l).is_known());
}

TEST(SimplifyExprEvaluation, TypeofOfOneBindingOnly) {
  Operands o("[typeof a, typeof a];");
  ASSERT_NE(o.l, nullptr);
  const SimplifyExpr pass = o.resolved.pass();
  Expr other = *o.r;
  auto& ident = std::get<Ident>(std::get<UnaryExpr>(other.base()).arg->base());
  ident.span =
      ident.span.with_ctxt(kuv_common::HygieneContext::empty().apply_mark(HygieneMark::fresh()));
  EXPECT_TRUE(pass.perform_strict_eq_cmp(*o.l, other).is_unknown());
  EXPECT_TRUE(pass.perform_abstract_rel_cmp(*o.l, other, false).is_unknown());
}

TEST(SimplifyExprEvaluation, IsNonObj) {
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"'s'", true},       {"1", true},        {"null", true},      {"true", true},
      {"undefined", true}, {"Infinity", true}, {"NaN", true},       {"-undefined", true},
      {"!x", false},       {"!!1", true},      {"void 0", true},    {"void f()", false},
      {"+1", false},       {"~1", false},      {"typeof x", false}, {"x", false},
      {"[]", false},       {"({})", false},    {"/r/", false},
  };
  for (const auto& [source, want] : cases) {
    SCOPED_TRACE(std::string(source));
    Resolved r(std::string(source) + ";");
    ASSERT_TRUE(r.parsed.module.has_value());
    const auto& stmt = std::get<ExprStmt>(std::get<Stmt>(r.parsed.module->body[0].base()).base());
    EXPECT_EQ(SimplifyExpr::is_non_obj(Expr::unwrap_parens(*stmt.expr)), want);
  }
}

TEST(SimplifyExprEvaluation, MakeBoolExprKeepsEffects) {
  Resolved r("[f(), 1];");
  ASSERT_TRUE(r.parsed.module.has_value());
  auto& stmt = std::get<ExprStmt>(std::get<Stmt>(r.parsed.module->body[0].base()).base());
  auto& arr = std::get<ArrayLit>(stmt.expr->base());
  std::vector<Box<Expr>> operands;
  for (auto& elem : arr.elems) operands.push_back(std::move(elem->expr));
  *stmt.expr = kuv_transforms_optimization::make_bool_expr(r.pass().expr_ctx(), {}, true,
                                                           std::move(operands));
  expect_same_module(r, "(f(), true);", false);
}

// ---------------------------------------------------------------- whole modules

TEST(SimplifyExprCatalogue, RowsOfThePasses) {
  EXPECT_EQ(kuv_visit::PassInfo<SimplifyExpr>::kName, "expr_simplifier");
  EXPECT_EQ(kuv_visit::PassInfo<kuv_transforms_optimization::InlineGlobals>::kName,
            "inline_globals");
}

// Trees nested as deep as the parser allows, on a request's stack.
TEST(SimplifyExprNesting, TheDeepestModulesThatParse) {
  using kuv_test::repeat;
  struct Shape {
    std::string_view name;
    std::string_view head, open, close, tail;
    std::string_view expected;  // empty: left as it is
    size_t cap;
    std::string make(size_t n) const {
      return std::string(head) + repeat(open, n) + "x" + repeat(close, n) + std::string(tail);
    }
  };
  const std::vector<Shape> shapes = {
      {"parentheses", "f(", "(", ")", ");", "f(x);", 4000},
      {"arrays", "f(", "[", "]", ");", "", 4000},
      {"objects", "f(", "{ a: ", " }", ");", "", 4000},
      {"arrows", "", "const g = () => { h(x); ", "};", ";", "", 4000},
      {"callees", "", "(", ")()", ";", "", 4000},
      {"unary", "", "!", "", ";", "", 20'000},
      {"binary chain", "", "", " + 1", ";", "", 20'000},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(std::string(shape.name));
    size_t n = 0;
    ASSERT_TRUE(kuv_test::run_with_stack(kuv_test::kRequestStack, [&] {
      n = kuv_test::deepest_parsed([&](size_t depth) { return shape.make(depth); }, shape.cap);
      const std::string source = shape.make(n);
      Resolved r(source);
      ASSERT_TRUE(r.parsed.module.has_value());
      r.simplify();
      expect_same_module(r, shape.expected.empty() ? source : shape.expected, false);
    }));
    EXPECT_GT(n, 100u);
  }
}

// A string variable between literals: no link of the chain folds, and what
// a link checks must not walk the chain below it again (that took about 40 s
// for this chain).
TEST(SimplifyExprNesting, AStringChainAroundAVariableInLinearTime) {
  std::string source = "let x: string = 'a';\nf(";
  for (int i = 0; i < 40'000; ++i) source += "x + 's" + std::to_string(i % 100) + "' + ";
  source += "x);";
  ASSERT_TRUE(kuv_test::run_with_stack(kuv_test::kRequestStack, [&] {
    Resolved r(source);
    ASSERT_TRUE(r.parsed.module.has_value());
    const auto started = std::chrono::steady_clock::now();
    r.simplify();
    const auto took = std::chrono::steady_clock::now() - started;
    expect_same_module(r, source, false);
    EXPECT_LT(took, std::chrono::seconds(5));
  }));
}

}  // namespace
}  // namespace kuv_simplify_expr_test
