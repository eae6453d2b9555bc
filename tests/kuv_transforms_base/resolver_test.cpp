// The scope resolver, read back as which identifier occurrences share a
// binding (see resolve_util.hpp for the signature letters).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_common/failure.hpp"
#include "resolve_util.hpp"

namespace kuv_transforms_base_test {
namespace {

// Checks scope resolution by parsing small sources, resolving them and comparing a string of
// letters, one per occurrence of a chosen name. The tables go through parameterized suites that
// differ in whether type positions are handled, and the class table goes through both, so it must
// read the same either way. The later tests leave the letters behind and inspect the hygiene
// contexts themselves: which mark is outermost, what its parent is, and whether a second run
// agrees with a first. Marks come from hygiene tables, so a test that builds its own resolver
// installs a HygieneScope before drawing fresh marks.
struct Case {
  const char* what;
  const char* source;
  // The spelling to look up in `source`; other identifiers in the same source do not show in the
  // result.
  const char* name;
  // One letter per occurrence of `name` in source order, where equal letters mean one shared
  // binding. For "let x = 1; { let x = 2; x; } x;" the outer declaration is a, the inner
  // declaration and its use are b, and the last use is a again, which gives "abba". U marks an
  // unresolved name and _ an occurrence left with the empty context.
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// A failing row is then listed by its label instead of by the raw bytes of four pointers.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Holds no state of its own; the separate type gives these rows a suite that tables can be
// instantiated for.
class ResolverBindings : public testing::TestWithParam<Case> {};

TEST_P(ResolverBindings, OccurrencesShareBindingsAsScoped) {
  const Case& c = GetParam();
  Resolved r(c.source);
  // The assertion ends the row here if resolving did not succeed, so `sig` is not asked about a
  // module that is not there.
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.sig(c.name), c.expected) << c.source;
}

// Rows where one name is declared at more than one level, or where it is easy to pick the wrong
// level. In the "for head" row the loop's own `i` covers the test, the update and the body, giving
// four b's between the outer a's. The two default-value rows differ on purpose: a function's
// default may refer to a later parameter ("aa"), while an arrow's default is resolved before that
// parameter is known ("Ua").
const Case kShadowing[] = {
    {"block", "let x = 1; { let x = 2; x; } x;", "x", "abba"},
    {"nested blocks", "let x; { x; { let x; x; } x; }", "x", "aabba"},
    {"function parameter", "let a; function f(a): any { return a; } a;", "a", "abba"},
    {"function body let", "let a; function f() { let a; a; } a;", "a", "abba"},
    {"class method parameter", "let x; class K { m(x) { x; } } x;", "x", "abba"},
    {"class name from inside", "class C { m(): any { return C; } } C;", "C", "aaa"},
    {"class expression name is its own", "let C = 1; let D = class C { m() { C; } }; C;", "C",
     "abba"},
    {"function expression name is its own", "let f; const g = function f() { f; }; f;", "f",
     "abba"},
    {"catch parameter", "let e; try {} catch (e) { e; } e;", "e", "abba"},
    {"catch destructuring", "let a; try {} catch ({ a }) { a; } a;", "a", "abba"},
    {"catch parameter and var inside share the catch scope",
     "var e = 1; try {} catch (e) { var e = 2; }", "e", "abb"},
    {"catch var alone joins the enclosing function scope", "try {} catch (e) { var e; } e;", "e",
     "aaa"},
    {"for head", "let i = 0; for (let i = 1; i < 2; i++) { i; } i;", "i", "abbbba"},
    {"for body block is a scope of its own", "for (let i = 1; i < 2; i++) { let i = 3; i; }", "i",
     "aaabb"},
    {"for-of head", "for (const x of xs) { x; } x;", "x", "aaU"},
    {"for-in head", "let k; for (const k in o) k; k;", "k", "abba"},
    {"for var escapes the loop", "for (var i = 0;;) {} i;", "i", "aa"},
    {"function default sees later parameter", "function f(a: number = b, b: number) {}", "b", "aa"},
    {"arrow default does not see later parameter", "const g = (a = b, b) => 0;", "b", "Ua"},
    {"arrow default sees outer binding", "let b; const g = (a = b, b) => 0;", "b", "aab"},
    {"arrow parameter", "let v; const g = (v) => v; v;", "v", "abba"},
    {"object literal accessors and methods",
     "let v; ({ get p(): any { return v; }, set p(v) { v; }, m(v): any { return v; } });", "v",
     "aabbcc"},
    {"constructor parameter property", "let p; class K { constructor(public p: number) { p; } }",
     "p", "abb"},
    {"static block", "let s; class K { static { let s; s; } }", "s", "abb"},
};
INSTANTIATE_TEST_SUITE_P(Shadowing, ResolverBindings, testing::ValuesIn(kShadowing));

// Rows where the reference may come before the declaration. Strictness decides the block-function
// rows: in sloppy function code `g` escapes its block and the later call shares its binding
// ("aa"), while in module code, a static block or a body that opens with the directive it stays
// inside and the call is unresolved ("aU"). In the "lexical binding is in the way" row the `let g`
// keeps the block's function from escaping, so the signature is "aba".
const Case kHoisting[] = {
    {"function used before declaration", "f(); function f() {}", "f", "aa"},
    {"var used before declaration", "x; var x;", "x", "aa"},
    {"var in nested block of a function", "function f() { { var v; } v; }", "v", "aa"},
    {"class declared later is pre-declared", "function g(): any { return K; } class K {}", "K",
     "aa"},
    {"let at list level is pre-declared", "function g(): any { return y; } let y = 1;", "y", "aa"},
    {"let in a nested block is not", "function g(): any { return y; } { let y = 1; }", "y", "Ua"},
    {"sloppy block function reaches the function scope",
     "function f() { if (c) { function g() {} } g(); }", "g", "aa"},
    {"strict block function stays in its block",
     "function f() { \"use strict\"; if (c) { function g() {} } g(); }", "g", "aU"},
    {"single-quoted directive counts", "function f() { 'use strict'; { function g() {} } g(); }",
     "g", "aU"},
    {"directive not first does not count",
     "function f() { x; \"use strict\"; { function g() {} } g(); }", "g", "aa"},
    {"module code is strict", "if (c) { function g() {} } g();", "g", "aU"},
    {"method body is not strict without its own directive",
     "class K { m() { { function g() {} } g(); } }", "g", "aa"},
    {"class static block is strict", "class K { static { { function g() {} } g(); } }", "g", "aU"},
    {"block function stays when a lexical binding is in the way",
     "function h() { let g; { function g() {} } g; }", "g", "aba"},
    {"later case function not visible to earlier test",
     "switch (x) { case f(): break; case 1: function f() {} }", "f", "Ua"},
    {"case consequent resolved before its test", "switch (x) { case f(): function f() {} }", "f",
     "aa"},
    {"default export function", "f(); export default function f() {}", "f", "aa"},
};
INSTANTIATE_TEST_SUITE_P(Hoisting, ResolverBindings, testing::ValuesIn(kHoisting));

// A class is known to its whole statement list, as `let` is, whether type
// handling is on or off; one in a nested block stays there.
class ResolverBindingsWithTypes : public testing::TestWithParam<Case> {};

TEST_P(ResolverBindingsWithTypes, OccurrencesShareBindingsAsScoped) {
  const Case& c = GetParam();
  // Apart from type handling this is the run ResolverBindings makes, so a row that passes there
  // and fails here points at the type-aware path.
  Resolved r(c.source, false, false, /*handle_types=*/true);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.sig(c.name), c.expected) << c.source;
}

// The names are used here as values, not as types, which is why one expected string serves both
// suites. In the last row the outer class is a, the reference in `g` already belongs to the class
// declared after it in `f`, so both are b, and the final `K` is a again: "abba".
const Case kClasses[] = {
    {"module level", "function g(): any { return new K(); } class K {}", "K", "aa"},
    {"exported", "export function g(): any { return new K(); } export class K {}", "K", "aa"},
    {"method of an earlier class",
     "export class A { m(): any { return new B(); } } export class B {}", "B", "aa"},
    {"function body", "function f(): any { function g(): any { return K; } class K {} }", "K",
     "aa"},
    {"catch body", "try {} catch (e) { function g(): any { return K; } class K {} }", "K", "aa"},
    {"nested block is not", "function g(): any { return K; } { class K {} }", "K", "Ua"},
    {"if branch is not", "function g(): any { return K; } if (c) { class K {} }", "K", "Ua"},
    {"inner class shadows from its own list",
     "class K {} function f(): any { function g(): any { return K; } class K {} } K;", "K", "abba"},
};
INSTANTIATE_TEST_SUITE_P(ClassHoisting, ResolverBindings, testing::ValuesIn(kClasses));
// The prefix can be the same as in the line above because the fixture's name is part of the full
// suite name.
INSTANTIATE_TEST_SUITE_P(ClassHoisting, ResolverBindingsWithTypes, testing::ValuesIn(kClasses));

// Rows on which identifiers count as references at all. The difference between U and _ matters
// here: U was looked up and not found, _ was not looked up. In "enum E { A = 1, B = A }" the
// member name keeps the empty context while the `A` in the initializer gets a binding, hence "_a".
// Type uses read _ because this suite runs without type handling; ResolverTypes expects "aa" for
// the same interface source.
const Case kNames[] = {
    {"labels keep the empty context", "outer: for (;;) { break outer; continue outer; }", "outer",
     "___"},
    {"NaN is always unresolved", "let NaN = 1; NaN;", "NaN", "aU"},
    {"undefined is an ordinary name", "let undefined; undefined;", "undefined", "aa"},
    {"arguments is an ordinary name", "function f(): any { return arguments; }", "arguments", "U"},
    {"unresolved global", "console.log(x);", "console", "U"},
    {"member property not looked at", "console.log(x);", "log", "_"},
    {"computed member property is a reference", "let k; o[k];", "k", "aa"},
    {"shorthand property is a reference", "let a; ({ a, b: a, [a]: 1 });", "a", "aaaa"},
    {"plain key not looked at", "let a; ({ a: 1 });", "a", "a_"},
    {"private names not looked at", "class A { #x = 1; m(): any { return this.#x; } }", "x", "__"},
    {"assignment target is a reference", "let a; a = 1; [a] = [2];", "a", "aaa"},
    {"interface name declared, type use untouched", "interface I {} let v: I;", "I", "a_"},
    {"type alias name declared", "type T = number; let v: T;", "T", "a_"},
    {"value use of an interface is unresolved", "interface I {} I;", "I", "aU"},
    {"export specifier names are references", "let a; export { a as b };", "b", "U"},
    {"export specifier local", "let a; export { a as b };", "a", "aa"},
    {"re-export not looked at", "export { a } from \"m\";", "a", "_"},
    {"import local is a binding", "import d, { a as b, c } from \"m\"; d; b; c;", "b", "aa"},
    {"imported name not looked at", "import { a as b } from \"m\"; a;", "a", "_U"},
    {"enum name", "enum E { A = 1, B = A } E;", "E", "aa"},
    {"enum member initializer sees members", "enum E { A = 1, B = A }", "A", "_a"},
    {"as expression keeps its operand", "let a; (a as any);", "a", "aa"},
};
INSTANTIATE_TEST_SUITE_P(Names, ResolverBindings, testing::ValuesIn(kNames));

// Scopes with many names switch to an index; the frame that held them is
// emptied for the next scope at the same depth.
TEST(ResolverScopes, LargeScopesResolveAndLeaveNothingBehind) {
  // `big` declares v0 to v59 in a single scope, which is what makes that scope large.
  std::string source = "function big(): void { ";
  for (int i = 0; i < 60; ++i)
    source += "let v" + std::to_string(i) + " = " + std::to_string(i) + "; ";
  // `inner` refers to every one of the 60 names from one scope further in, so each lookup has to
  // go through the large scope.
  source += "function inner(): void { ";
  for (int i = 0; i < 60; ++i) source += "v" + std::to_string(i) + "; ";
  // `small` sits at the depth `big` had, after `big` has closed. If the names of `big` were still
  // in that frame, `v0` and `v59` would find a binding here instead of being unresolved; `v1`
  // makes the same check at module level.
  source += "} } function small(): void { v0; v59; } v1;";
  Resolved r(source);
  ASSERT_TRUE(r.ok());
  for (int i = 0; i < 60; ++i) {
    // v0 and v59 are referred to again from `small`, v1 from the top.
    std::string expected = i == 0 || i == 1 || i == 59 ? "aaU" : "aa";
    // For v2 the occurrences are the declaration and the use in `inner`, so "aa". v1 has a third
    // occurrence outside `big`, which must not find it, so "aaU".
    EXPECT_EQ(r.sig("v" + std::to_string(i)), expected) << i;
  }
}

TEST(ResolverJsx, ElementNamesAreReferencesAttributesAreNot) {
  // `X` occurs five times: the declaration, the opening tag, the attribute's value, the child
  // expression and the closing tag. The closing tag must carry the same context as the opening
  // one.
  Resolved r("const X = 1; const y = <X attr={X}>{X}</X>;", /*jsx=*/true);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.sig("X"), "aaaaa");
  EXPECT_EQ(r.sig("attr"), "_");
}

// With type handling on (the bundler's loads), type positions resolve too.
TEST(ResolverTypes, TypeHandlingResolvesTypePositions) {
  struct TypeCase {
    const char* source;
    const char* name;
    const char* expected;
  };
  // Each row counts the type uses together with the declaration. For the generic function the type
  // parameter and its two uses in the signature are a, and the `T` outside the function is U,
  // giving "aaaU". The index signature row reads "aba" because the key name in the brackets is a
  // binding of its own and does not capture the later `k`.
  const TypeCase cases[] = {
      {"interface I {} let v: I;", "I", "aa"},
      {"type T = number; function f(x: T): T { return x; }", "T", "aaa"},
      {"function f<T>(x: T): T { return x; } let y: T;", "T", "aaaU"},
      {"let v: Missing;", "Missing", "U"},
      {"import type { A } from \"m\"; let v: A;", "A", "aa"},
      // Every type position names the binding, however it came in.
      {"interface I {} class C implements I {} let v: I;", "I", "aaa"},
      {"import type { A } from \"m\"; class C implements A {}", "A", "aa"},
      {"import { type A } from \"m\"; class C implements A {}", "A", "aa"},
      {"import { A } from \"m\"; class C implements A {}", "A", "aa"},
      {"import type { A as B } from \"m\"; class C implements B {}", "B", "aa"},
      {"import type * as ns from \"m\"; class C implements ns.A {}", "ns", "aa"},
      {"import type { A } from \"m\"; interface J extends A {}", "A", "aa"},
      {"import type { A } from \"m\"; class C extends D<A> {}", "A", "aa"},
      {"import type { A } from \"m\"; interface M { [k: string]: A }", "A", "aa"},
      {"import type { A } from \"m\"; class M { [k: string]: A }", "A", "aa"},
      {"let k; interface M { [k: string]: number } k;", "k", "aba"},
      {"import type { A } from \"m\"; function f(x: any): x is A { return true; }", "A", "aa"},
      {"import type { A } from \"m\"; let v: A[\"k\"];", "A", "aa"},
      {"import type { v } from \"m\"; let w: typeof v;", "v", "aa"},
      {"import type { A } from \"m\"; f<A>(); new G<A>();", "A", "aaa"},
  };
  for (const TypeCase& c : cases) {
    Resolved r(c.source, false, false, /*handle_types=*/true);
    // An ASSERT inside the loop ends the whole test, so rows after a source that does not resolve
    // are not run; a wrong signature only records a failure and goes on.
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.sig(c.name), c.expected) << c.source;
  }
}

TEST(ResolverMarks, DeclarationsCarryTheirScopesMarkUnderTheTopLevelMark) {
  // `top` and `f` belong to the module's scope; `p` and `inner` sit in scopes nested to different
  // depths.
  Resolved r("let top; function f(p) { { let inner; } }");
  ASSERT_TRUE(r.ok());
  IdentLog log;
  kuv_visit::visit_with(r.module(), log);
  for (const auto& e : log.entries) {
    // Every name in this source is declared in it, so an empty context would mean that a
    // declaration was missed.
    ASSERT_NE(e.ctxt, HygieneContext::empty()) << e.name;
    HygieneMark outer = e.ctxt.outer();
    if (e.name == "top" || e.name == "f") {
      EXPECT_EQ(outer, r.top_level_mark()) << e.name;
    } else {
      // Every scope's fresh mark is a child of the top-level mark itself.
      EXPECT_NE(outer, r.top_level_mark()) << e.name;
      // `inner` lies two blocks below `f`, yet its mark hangs from the top-level mark directly and
      // not from the mark of the scope around it. Nesting therefore cannot be read from the chain
      // of mark parents.
      EXPECT_EQ(outer.parent(), r.top_level_mark()) << e.name;
    }
  }
}

TEST(ResolverMarks, SecondRunChangesNothing) {
  Resolved r("let a; function f(b): any { { let a = b; } return a + c; } class K { m() { K; } }");
  ASSERT_TRUE(r.ok());
  kuv_ast::Module before = r.module();
  // The marks of the first run are passed in again, unlike in
  // ResolvingAgainIsResolvingAClearedTree, where the second run gets new ones. The source has an
  // unresolved `c` as well as bound names, so both kinds have to survive.
  auto again =
      kuv_transforms_base::resolver::resolver(r.unresolved_mark(), r.top_level_mark(), false);
  again.visit_mut_module(r.module());
  EXPECT_EQ(r.module(), before);
}

// Every identifier's context, in source order.
std::vector<HygieneContext> contexts(const kuv_ast::Module& m) {
  IdentLog log;
  kuv_visit::visit_with(m, log);
  // Callers compare two of these lists index by index, so the order must come from the source and
  // not from the order of the walk.
  log.sort();
  std::vector<HygieneContext> out;
  for (const auto& e : log.entries) out.push_back(e.ctxt);
  return out;
}

// Only the context is reset; the rest of each span stays, so a cleared tree still sorts into the
// same source order as the tree it was copied from.
struct ClearContexts : kuv_visit::VisitMut<ClearContexts> {
  void visit_mut_ident(kuv_ast::Ident& id) { id.span.ctxt = HygieneContext::empty(); }
};

// A module resolved (values only) in marks of its own, then resolved again
// with types in new marks, binds each identifier as clearing every context
// and resolving afresh does: bindings, types, labels and unresolved names,
// with nothing of the first run's marks left.
TEST(ResolverMarks, ResolvingAgainIsResolvingAClearedTree) {
  for (const char* source : {
           "let a; function f(b): any { { let a = b; } return a + c; } class K { m() { K; } }",
           "type T = number; const x: T = 1; function g<T>(v: T): T { return v; }",
           "outer: for (const k of [1]) { try { continue outer; } catch (e) { e; } }",
           "g(); function g() {} const o = { a: 1, b: () => o.a }; export { o as y };",
           "var v = 1; { var v; let w = v; } interface I { t: I }",
       }) {
    // Each source gets its own tables. `scope` installs them and must follow `globals`, which it
    // refers to and which therefore has to be destroyed after it.
    kuv_common::HygieneGlobals globals;
    kuv_common::HygieneScope scope(globals);
    auto parsed = parse_module(source);
    ASSERT_TRUE(parsed) << source;
    kuv_transforms_base::resolver::resolver(HygieneMark::fresh(), HygieneMark::fresh(), false)
        .visit_mut_module(*parsed);
    // The copy is taken after the first run, so both trees start from the same values-only result.
    // This one is cleared and resolved normally and becomes the reference.
    kuv_ast::Module cleared = *parsed;
    ClearContexts clear;
    clear.visit_mut_module(cleared);
    const HygieneMark cleared_unresolved = HygieneMark::fresh();
    kuv_transforms_base::resolver::resolver(cleared_unresolved, HygieneMark::fresh(), true)
        .visit_mut_module(cleared);
    const HygieneMark unresolved = HygieneMark::fresh();
    const HygieneMark top_level = HygieneMark::fresh();
    kuv_transforms_base::resolver::resolver(unresolved, top_level, true)
        .resolving_again()
        .visit_mut_module(*parsed);

    // The same letters: which identifiers share a binding, which are
    // unresolved, which keep no context.
    const std::vector<HygieneContext> want = contexts(cleared);
    const std::vector<HygieneContext> got = contexts(*parsed);
    ASSERT_EQ(got.size(), want.size()) << source;
    // Maps each context of the reference to the one first seen at the same place in the
    // re-resolved tree. The raw numbers differ because the two runs drew different marks, so only
    // the pairing can be compared.
    std::map<uint32_t, uint32_t> same;
    for (size_t i = 0; i < got.size(); ++i) {
      // An unresolved name carries the empty context with just the unresolved mark applied. Each
      // tree is tested against the mark of its own run.
      const bool want_unresolved =
          want[i] == HygieneContext::empty().apply_mark(cleared_unresolved);
      const bool got_unresolved = got[i] == HygieneContext::empty().apply_mark(unresolved);
      EXPECT_EQ(got_unresolved, want_unresolved) << source << " #" << i;
      EXPECT_EQ(got[i] == HygieneContext::empty(), want[i] == HygieneContext::empty())
          << source << " #" << i;
      // `try_emplace` leaves an existing entry alone and returns it. If reference context 5 first
      // met 9, a later 5 must meet 9 again; meeting 11 fails, because identifiers that shared a
      // binding would have been split.
      EXPECT_EQ(same.try_emplace(want[i].value, got[i].value).first->second, got[i].value)
          << source << " #" << i;
      if (got[i] != HygieneContext::empty() && !got_unresolved) {
        const HygieneMark outer = got[i].outer();
        // Marks of the first run are neither the new top-level mark nor its children, so a context
        // still ending in one of them fails here.
        EXPECT_TRUE(outer == top_level || outer.parent() == top_level) << source << " #" << i;
      }
    }
  }
}

TEST(ResolverMarks, RootUnresolvedMarkIsRefused) {
  // The tables are installed so that the refusal comes from the root mark and not from their
  // absence, which the next test covers.
  kuv_common::HygieneGlobals globals;
  kuv_common::HygieneScope scope(globals);
  try {
    kuv_transforms_base::resolver::resolver(HygieneMark::root(), HygieneMark::fresh(), false);
    // Reached only if the constructor call returned; the handler below then sees nothing, as FAIL
    // records the failure and returns.
    FAIL() << "no failure";
  } catch (const kuv_common::InternalFailure& f) {
    EXPECT_NE(std::string(f.what()).find("Marker provided to resolver should not be the root mark"),
              std::string::npos);
  }
}

TEST(ResolverMarks, NeedsInstalledHygieneTables) {
  // No HygieneScope exists in this test, so the marks are made from plain numbers. Neither is the
  // root mark, which leaves the missing tables as the reason for the failure.
  EXPECT_THROW(kuv_transforms_base::resolver::resolver(HygieneMark(7), HygieneMark(8), false),
               kuv_common::InternalFailure);
}

}  // namespace
}  // namespace kuv_transforms_base_test
