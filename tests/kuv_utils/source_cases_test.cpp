// The analyses and collectors over trees parsed from source text: each case
// is a small program and what the utility answers for it (for the value and
// effect analyses, about the program's last expression statement).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "render.hpp"
#include "source_util.hpp"

namespace kuv_utils_test {
namespace {

using kuv_utils::ExprExt;

// Shared by the tables that go through check_last_expr. The expected text is compared verbatim
// with what the show overloads print, so a change to their format changes every table that uses
// them.
struct Case {
  const char* source;
  std::string expected;
};

// NaN and the infinities are handled first because %g would print them as "nan" and "inf" instead
// of the script spelling. Finite values keep six significant digits, so 1000 prints as "1000" and
// 0.5 as "0.5", and the longest such text fits well inside the 32 bytes.
std::string show_number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// "<purity> <value>": purity P (pure) or M (may have effects); value ? when
// unknown.
std::string show(std::pair<kuv_utils::Purity, kuv_utils::BoolValue> r) {
  return std::string(r.first.is_pure() ? "P " : "M ") + (r.second.is_unknown() ? "?"
                                                         : r.second.get()      ? "true"
                                                                               : "false");
}
std::string show(std::pair<kuv_utils::Purity, kuv_utils::NumValue> r) {
  // The value is read only after is_unknown has been ruled out. An unknown number therefore prints
  // as "?", while a known not-a-number prints as "NaN", and the tables rely on that difference.
  return std::string(r.first.is_pure() ? "P " : "M ") +
         (r.second.is_unknown() ? "?" : show_number(r.second.get()));
}
// The added quotes keep a known string apart from the bare "?" of an unknown one. A known empty
// string shows as two quotes.
std::string show(const kuv_utils::StrValue& v) {
  return v.is_unknown() ? "?" : "\"" + std::string(v.get().view()) + "\"";
}
std::string show(kuv_utils::TypeValue t) {
  if (t.is_unknown()) return "?";
  // There is no default branch, so a compiler that warns about unhandled enumerators can point
  // here when a type is added. The return after the switch serves only values outside the listed
  // ones.
  switch (t.get()) {
    case kuv_utils::Type::Undefined:
      return "undefined";
    case kuv_utils::Type::Null:
      return "null";
    case kuv_utils::Type::Boolean:
      return "boolean";
    case kuv_utils::Type::String:
      return "string";
    case kuv_utils::Type::Symbol:
      return "symbol";
    case kuv_utils::Type::Number:
      return "number";
    case kuv_utils::Type::Object:
      return "object";
  }
  return "?";
}

// Answer is any callable that takes an ExprExt and returns something comparable with the expected
// text. The function must return void because ASSERT macros leave by a plain return. That return
// ends the whole loop, so one source that fails to parse also skips the cases after it, while a
// wrong answer lets the loop go on.
template <class Answer>
void check_last_expr(const std::vector<Case>& cases, Answer answer) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The module has to stay alive for the rest of the iteration, since last_expr returns a
    // pointer into its tree and ExprExt is built over that same node.
    std::optional<Module> m = parse_source(c.source);
    ASSERT_TRUE(m.has_value());
    // Parentheses around the whole expression are already gone here, so "(f(), 1)" reaches the
    // analysis as a sequence and "(function ...)" as a function expression.
    const Expr* e = last_expr(*m);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(answer(ExprExt(*e)), c.expected);
  }
}

// Purity and value are answered separately: "(f(), 1)" is known to be true from its last operand
// although the call makes it impure. In "1 & 2" the bits 01 and 10 share nothing, giving 0 and so
// false. "'' + 0" stays unknown, while "'a' + x" is true whatever x holds because the left part is
// already non-empty.
TEST(SourceCases, Truthiness) {
  // The shadowing cases work because parse_source marks by name across the whole module. A
  // parameter called undefined in f is enough to make the later top-level undefined a local
  // binding, and the analysis then no longer treats it as the global.
  check_last_expr(
      {
          {"NaN", "P false"},
          {"let NaN = 1; NaN", "P ?"},
          {"undefined", "P false"},
          {"!undefined", "P true"},
          {"function f(undefined: number): void {} undefined", "P ?"},
          {"Infinity", "P ?"},  // only undefined and NaN are known falsy names
          {"let Infinity = 0; Infinity", "P ?"},
          {"!someGlobal", "M ?"},
          {"void 0", "P false"},
          {"(f(), 1)", "M true"},
          {"'' + 0", "P ?"},
          {"let x = 1; 'a' + x", "M true"},
          {"[]", "P true"},
          {"[f()]", "M true"},
          {"0n", "P false"},
          {"1 & 2", "P false"},
          {"-0", "P false"},
      },
      [](ExprExt e) { return show(e.cast_to_bool(ctx())); });
}

// A string literal reads as a number by StringToNumber: only "Infinity" in
// that exact case names infinity.
TEST(SourceCases, NumbersFromStrings) {
  // Surrounding white space is dropped before conversion, including the newline that the doubled
  // backslash passes on as an escape for the parser. Radix prefixes are understood, so 0x1F is 16
  // + 15 = 31 and 0o17 is 8 + 7 = 15, but a sign before a prefix gives NaN. Digit separators and
  // trailing letters also give NaN, and an empty string is 0.
  check_last_expr(
      {
          {"'Infinity'", "P Infinity"},
          {"'-Infinity'", "P -Infinity"},
          {"'  +Infinity\\n'", "P Infinity"},
          {"'INF'", "P NaN"},
          {"'inf'", "P NaN"},
          {"'infinity'", "P NaN"},
          {"'nan'", "P NaN"},
          {"'NaN'", "P NaN"},
          {"''", "P 0"},
          {"'  12  '", "P 12"},
          {"'0x1F'", "P 31"},
          {"'0b101'", "P 5"},
          {"'0o17'", "P 15"},
          {"'-0x10'", "P NaN"},
          {"'1_000'", "P NaN"},
          {"'1e3'", "P 1000"},
          {"'.5'", "P 0.5"},
          {"'5.'", "P 5"},
          {"'12px'", "P NaN"},
      },
      [](ExprExt e) { return show(e.cast_to_number(ctx())); });
}

// Arrays convert through their joined text: [] becomes an empty string and then 0, [7] becomes "7"
// and then 7, and [1, 2] becomes "1,2", which is no number. The big integer 1n is left unknown
// instead of being converted. Negating a shadowed Infinity loses both the value and the purity.
TEST(SourceCases, Numbers) {
  check_last_expr(
      {
          {"NaN", "P NaN"},
          {"let NaN = 1; NaN", "P ?"},
          {"Infinity", "P Infinity"},
          {"-Infinity", "P -Infinity"},
          {"let Infinity = 2; -Infinity", "M ?"},
          {"undefined", "P NaN"},
          {"let undefined = 3; undefined", "P ?"},
          {"[]", "P 0"},
          {"[7]", "P 7"},
          {"[1, 2]", "P NaN"},
          {"null", "P 0"},
          {"true", "P 1"},
          {"1n", "P ?"},
          {"'12'", "P 12"},
      },
      [](ExprExt e) { return show(e.cast_to_number(ctx())); });
}

// Array-to-string is known only without spread elements: spreading a string
// or an empty array changes the elements the join sees.
TEST(SourceCases, Strings) {
  // Holes, null and undefined each join as empty text, so the five elements of "[1, , null,
  // undefined, 2]" leave four commas in a row between 1 and 2. Nested arrays are joined first,
  // which flattens [[1, 2], 3] to "1,2,3". The number cases sit at the edges of script formatting:
  // 0.000001 stays decimal, while 1e-7 and 1e21 take an exponent.
  check_last_expr(
      {
          {"[1, 2]", "\"1,2\""},
          {"[...'ab']", "?"},
          {"[1, ...[], 2]", "?"},
          {"[1, , null, undefined, 2]", "\"1,,,,2\""},
          {"[[1, 2], 3]", "\"1,2,3\""},
          {"Infinity", "\"Infinity\""},
          {"let Infinity = 1; Infinity", "?"},
          {"undefined", "\"undefined\""},
          {"function g(undefined: string): void {} undefined", "?"},
          {"-0", "?"},
          {"1e21", "\"1e+21\""},
          {"0.000001", "\"0.000001\""},
          {"1e-7", "\"1e-7\""},
          {"!0", "\"true\""},
          {"void 0", "\"undefined\""},
      },
      [](ExprExt e) { return show(e.as_pure_string(ctx())); });
}

// Arithmetic gives a number only when no operand can be a big integer.
TEST(SourceCases, Types) {
  // A variable's type is not followed back to its initializer, so x is unknown whether it was set
  // to 1 or 1n. That is why "x + 1" is unknown while "x + 'a'" is a string, one string operand
  // being enough. Unary plus is a number for any operand because it throws on a big integer, and
  // "'a' * 2" is a number because strings convert to numbers.
  check_last_expr(
      {
          {"-1", "number"},
          {"let x = 1n; -x", "?"},
          {"let x = 1n; ~x", "?"},
          {"~1", "number"},
          {"-1n", "?"},
          {"let x = 1n; x++", "?"},
          {"let x = 1n; x * 2", "?"},
          {"let x = 1n; x - 'a'", "?"},
          {"let x = 1n; x | 0", "?"},
          {"let x = 1n; x ** 2", "?"},
          {"'a' * 2", "number"},
          {"1 - 2", "number"},
          {"1 << 2", "number"},
          {"let x = 1; +x", "number"},
          {"let x = 1; x + 'a'", "string"},
          {"let x = 1; x + 1", "?"},
          {"let x = 1; typeof x", "string"},
          {"let x = 1; !x", "boolean"},
          {"let x = 1; void x", "undefined"},
          {"let x = 1; x < 2", "boolean"},
          {"NaN", "number"},
          {"let NaN = 'a'; NaN", "?"},
          {"undefined", "undefined"},
          {"let undefined = 1; undefined", "?"},
          {"Infinity", "number"},
          {"[]", "object"},
          {"null", "null"},
      },
      [](ExprExt e) { return show(e.get_type(ctx())); });
}

// Reading an unresolved global counts as an effect because it can throw, with undefined and NaN
// exempt. Spreads count because they can run iterators or getters. A function expression is pure
// since its body does not run when it is created, but a static class field and a computed key are
// evaluated at once, so a call in either one counts. Date() is pure only while no local
// declaration takes its name.
TEST(SourceCases, SideEffects) {
  check_last_expr(
      {
          {"let x = 1; x", "pure"},
          {"someGlobal", "effects"},
          {"typeof someGlobal", "effects"},  // as reading the operand
          {"undefined", "pure"},
          {"NaN", "pure"},
          {"void 0", "pure"},
          {"1 + 2", "pure"},
          {"let x = 1; x = 2", "effects"},
          {"f()", "effects"},
          {"Date()", "pure"},
          {"class Date {} Date()", "effects"},
          {"new Date()", "effects"},  // only extraction knows Date
          {"class Date {} new Date()", "effects"},
          {"let h = [1]; [...h]", "effects"},
          {"[g(), ...h]", "effects"},
          {"(function (): void { f(); })", "pure"},
          {"() => f()", "pure"},
          {"let k = 1; ({ a: 1, [k]: 2 })", "pure"},
          {"({ a: 1, [k()]: 2 })", "effects"},
          {"let o = {}; ({ ...o })", "effects"},
          {"(class { static p = 1; })", "pure"},
          {"(class { static p = f(); })", "effects"},
      },
      [](ExprExt e) { return std::string(e.may_have_side_effects(ctx()) ? "effects" : "pure"); });
}

// The effects an expression reduces to, in evaluation order; a spread keeps
// its iteration.
TEST(SourceCases, ExtractedEffects) {
  // Operators whose own result is unused fall away: "-f()" leaves f(). Conditionals and
  // short-circuit operators stay whole, because pulling f() out of "x ? f() : 1" would run it even
  // when x is falsy. A global such as a in "a + f()" is kept as its own effect, whereas a local a
  // disappears. Spreads are re-wrapped in an array or object literal since they cannot stand
  // alone.
  const struct {
    const char* source;
    std::vector<std::string> effects;
  } cases[] = {
      {"[g(), ...h]", {"g()", "[...h]"}},
      {"let h = [1]; [1, ...h, 2]", {"[...h]"}},
      {"let a = 1; a + f()", {"f()"}},
      {"a + f()", {"a", "f()"}},
      {"let x = 1; (x, f(), 1)", {"f()"}},
      {"new Date()", {}},
      {"new Date(1)", {"new Date(1)"}},
      {"class Date {} new Date()", {"new Date()"}},
      {"let x = 1; x ? f() : 1", {"x ? f() : 1"}},
      {"let a = 1; a || f()", {"a || f()"}},
      {"-f()", {"f()"}},
      {"`a${f()}b${1}`", {"f()"}},
      {"({ a: f(), b: 1 })", {"f()"}},
      {"void f()", {"f()"}},
      {"let x = 1; !x", {}},
      {"let x = 1; x = 2", {"x = 2"}},
      {"let o = {}; ({ a: 1, ...o })", {"{...o}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::optional<Module> m = parse_source(c.source);
    ASSERT_TRUE(m.has_value());
    const Expr* e = last_expr(*m);
    ASSERT_NE(e, nullptr);
    std::vector<Box<Expr>> out;
    // The extraction gets a copy of the expression, so the parsed module keeps its own tree.
    // Results are appended to out, which starts empty for each case; an empty list means nothing
    // had to be kept.
    ctx().extract_side_effects_to(out, Expr(*e));
    EXPECT_EQ(render_all(out), c.effects);
  }
}

// Only the names are kept and the hygiene contexts dropped. Order and duplicates are preserved, so
// the hoisting test can check both.
std::vector<std::string> texts(const std::vector<Ident>& ids) {
  std::vector<std::string> out;
  for (const Ident& i : ids) out.push_back(i.sym.str());
  return out;
}

// `var` hoisting stops at every function boundary; parameters and catch
// parameters are never hoisted.
TEST(SourceCases, Hoisting) {
  // Function declarations count with their own name even inside a block, as g does in the else
  // branch, while let, const and class names do not count. In the first case c is missing because
  // it is a property key; the binding is the d inside its array pattern.
  const struct {
    const char* source;
    std::vector<std::string> hoisted;
  } cases[] = {
      {"var a = 1, { b, c: [d] } = o;", {"a", "b", "d"}},
      {"let a = 1; const b = 2; class C {}", {}},
      {"function f(p: number): void { var inner = p; }", {"f"}},
      {"{ var x; } if (t) { var y; } else { function g(): void {} }", {"x", "y", "g"}},
      {"for (var i = 0; i < 1; i++) {} for (var k in o) {} for (var v of o) {}", {"i", "k", "v"}},
      {"try { var t; } catch (e) { var c; } finally { var fin; }", {"t", "c", "fin"}},
      {"try {} catch ({ m, n: [q] }) {}", {}},
      {"switch (s) { case 1: var sw; default: var dw; }", {"sw", "dw"}},
      {"lbl: while (w) { var wl; }", {"wl"}},
      {"const arrow = (ap: number): void => { var av; };", {}},
      {"const fe = function (fp: number): void { var fv; };", {}},
      {"class K { constructor(cp: number) { var cv; } m(mp: number): void { var mv; } "
       "set s(sp: number) { var sv; } static { var bv; } }",
       {}},
      {"const o2 = { set s(op: number) { var ov; }, m(mp: number): void { var mv; } };", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::optional<Module> m = parse_source(c.source);
    ASSERT_TRUE(m.has_value());
    std::vector<std::string> hoisted;
    // The extraction works on one statement at a time, so its results are joined here in source
    // order. The comparison is not sorted, which makes that order part of what is checked.
    for (const Stmt* s : top_stmts(*m)) {
      for (const std::string& t : texts(kuv_utils::StmtExt(*s).extract_var_ids()))
        hoisted.push_back(t);
    }
    EXPECT_EQ(hoisted, c.hoisted);
  }
}

TEST(SourceCases, DeclaredNames) {
  // Only names that introduce a binding are expected. An import alias gives b and not a, property
  // keys such as k and default values such as dflt are left out, and assignment patterns declare
  // nothing. Catch parameters are also left out, although a var in the catch body is found. A
  // constructor parameter with an accessibility modifier is not reported, while the plain one
  // beside it is.
  const struct {
    const char* source;
    std::vector<std::string> declared;  // sorted
  } cases[] = {
      {"import d, { a as b, c } from 'm'; import * as ns from 'n';", {"b", "c", "d", "ns"}},
      {"function f(p: number, { q, r: [s] }: T): void {}", {"f", "p", "q", "s"}},
      {"class C { constructor(private x: number, y: number) {} set v(w: number) {} }",
       {"C", "w", "y"}},
      {"try {} catch ({ e, g = 1 }) {}", {}},
      {"try {} catch (err) { var inner = 1; }", {"inner"}},
      {"x = 1; ({ y } = o); [z] = o;", {}},
      {"const a = (p: number, ...rest: number[]): number => p;", {"a", "p", "rest"}},
      {"let { k: v = dflt, ...others } = o;", {"others", "v"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::optional<Module> m = parse_source(c.source);
    ASSERT_TRUE(m.has_value());
    kuv_utils::BindingCollector<kuv_ast::IdentKey> collector;
    kuv_visit::visit_with(*m, collector);
    std::vector<std::string> names;
    for (const auto& key : collector.found) names.push_back(key.sym.str());
    // Sorting makes the comparison independent of the order in which the collector yields its
    // keys, so the expected lists must be written in sorted order too.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.declared);
  }
}

TEST(SourceCases, PatternIdentifiersInOrder) {
  // The expected names follow their position in the pattern, with nested patterns visited in
  // place. A hole adds nothing, a default adds only its target, and a computed key such as [k] is
  // an expression and not a binding.
  const struct {
    const char* source;
    std::vector<std::string> ids;
  } cases[] = {
      {"let { a, b: [c, , d = e], ...f } = o;", {"a", "c", "d", "f"}},
      {"let [x, [y, ...z]] = o;", {"x", "y", "z"}},
      {"let { [k]: v, w = f() } = o;", {"v", "w"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::optional<Module> m = parse_source(c.source);
    ASSERT_TRUE(m.has_value());
    // Each source must begin with a variable declaration, and only its first declarator is
    // examined. A case of another shape makes at or std::get throw instead of failing an
    // expectation.
    const auto& decl = std::get<Box<VarDecl>>(std::get<Decl>(top_stmts(*m).at(0)->base()).base());
    std::vector<std::string> ids;
    for (const Ident& i : kuv_utils::find_pat_ids<Ident>(decl->decls.at(0).name))
      ids.push_back(i.sym.str());
    EXPECT_EQ(ids, c.ids);
  }
}

// An await inside a function body belongs to that function and does not count, even when the
// function is written at top level. Computed keys are evaluated where the class or object is
// defined, so an await in a method's key counts although one in its body does not. A for await
// loop counts without any await expression.
TEST(SourceCases, TopLevelAwait) {
  const struct {
    const char* source;
    bool awaits;
  } cases[] = {
      {"await x;", true},
      {"const v = f(await x);", true},
      {"for await (const a of xs) {}", true},
      {"if (c) { try { await x; } finally {} }", true},
      {"async function f(): Promise<void> { await x; }", false},
      {"const g = async (): Promise<void> => { await x; };", false},
      {"class C { async m(): Promise<void> { await x; } }", false},
      {"class C { [await k](): void {} }", true},
      {"const o = { a: await x };", true},  // the value is evaluated at top level
      {"const o = { [await k]: 1 };", true},
      {"x;", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::optional<Module> m = parse_source(c.source);
    ASSERT_TRUE(m.has_value());
    // A new visitor is needed for each case because seen_await is kept in the object, and a true
    // result would carry over into the next source.
    kuv_utils::TopLevelAwait t;
    kuv_visit::visit_with(*m, t);
    EXPECT_EQ(t.seen_await, c.awaits);
  }
}

// Statements go in after the directive prologue, not before it.
TEST(SourceCases, PrependAfterThePrologue) {
  const struct {
    const char* source;
    size_t at;  // where the first inserted statement lands
  } cases[] = {
      {"'use strict'; 'other'; f();", 2},
      {"f(); 'not a directive';", 0},
      {"", 0},
      {"'only';", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::optional<Module> m = parse_source(c.source);
    ASSERT_TRUE(m.has_value());
    // The size is taken before the insertion so that the growth by exactly two can be asserted.
    // That assertion also keeps the indexed reads below within the list.
    const size_t before = m->body.size();
    std::vector<Stmt> items;
    items.push_back(Stmt(ExprStmt{.span = sp(), .expr = bx(loc("A"))}));
    items.push_back(Stmt(ExprStmt{.span = sp(), .expr = bx(loc("B"))}));
    kuv_utils::prepend_stmts(m->body, std::move(items));
    ASSERT_EQ(m->body.size(), before + 2);
    // An item is unwrapped in two steps, from module item to statement and then to expression
    // statement. A position holding anything else makes std::get throw.
    auto name_at = [&](size_t i) {
      const auto& s = std::get<ExprStmt>(std::get<Stmt>(m->body.at(i).base()).base());
      return render(*s.expr);
    };
    // Checking both positions shows that the inserted statements stay together and keep their
    // order. For two leading directives and a call, A lands at index 2, B at 3, and the call moves
    // to 4.
    EXPECT_EQ(name_at(c.at), "A");
    EXPECT_EQ(name_at(c.at + 1), "B");
  }
}

// The source spelling decides, not the string's value: the case with \x20 evaluates to the same
// text but is rejected. Parentheses or a surrounding operator also disqualify the statement, since
// its expression is then no longer a bare string literal.
TEST(SourceCases, UseStrictDirective) {
  const struct {
    const char* source;
    bool directive;
  } cases[] = {
      {"'use strict';", true},    {"\"use strict\";", true},    {"'use\\x20strict';", false},
      {"('use strict');", false}, {"'use strict' + 1;", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::optional<Module> m = parse_source(c.source);
    ASSERT_TRUE(m.has_value());
    ASSERT_FALSE(m->body.empty());
    EXPECT_EQ(kuv_utils::is_use_strict_directive(m->body[0]), c.directive);
  }
}

}  // namespace
}  // namespace kuv_utils_test
