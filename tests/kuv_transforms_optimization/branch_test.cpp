// The dead-branch remover on parsed modules: each case parses a module,
// resolves it with a fresh unresolved mark, runs the remover alone and
// compares the result with the parsed expected source, tree against tree
// (spans, hygiene contexts, string raw texts and grouping parentheses
// aside). Tables follow the pass's four parts: single statements, unused
// results and patterns, statement lists, switch statements; then the jumps
// that must keep their construct, and input nested to the parser's limit.
#include "kuv_transforms_optimization/simplify/branch.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_common/hygiene.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"
#include "kuv_transforms_optimization/catalogue.hpp"
#include "kuv_visit/visit.hpp"
#include "nested_input.hpp"
#include "parsed_source.hpp"
#include "print_util.hpp"
#include "stack_thread.hpp"
#include "tree_normalize.hpp"

namespace kuv_transforms_optimization_branch_test {
namespace {

using namespace kuv_ast;
namespace opt = kuv_transforms_optimization;

using kuv_transforms_optimization_test_support::Normalize;
using kuv_transforms_optimization_test_support::printed;

// Runs the dead-branch remover on source text and compares trees. Most tests pass a table to
// `expect_all`, which hands each row to `expect`; that calls `remove` to parse, resolve and
// rewrite the source, while the expected text is only parsed. The comparison therefore has to look
// past contexts, and `same_tree` first normalizes both trees in place, then compares them while
// its `EqIgnoreCtxtScope` object is alive. Other tests call `stmt_depth` or `ignore_result`
// directly, so a wrong row there points at one helper and not at the whole pass.
bool same_tree(kuv_test::Parsed& actual, kuv_test::Parsed& wanted) {
  Normalize normalize;
  normalize.visit_mut_module(*actual.module);
  normalize.visit_mut_module(*wanted.module);
  EqIgnoreCtxtScope by_text;
  return actual.module->eq_ignore_span(*wanted.module);
}

// A marker is needed because an empty expected text already has a meaning: the whole module is
// removed.
constexpr std::string_view kSame = "<same>";

// `changed` is what the pass reports about itself, and a row that leaves it out does not check it.
// It is not the same as the trees being different: "if (false) x();" becomes an empty module and
// still reports false.
struct Case {
  std::string_view source;
  std::string_view expected;  // kSame: left as it is
  std::optional<bool> changed = std::nullopt;
};

// GoogleTest builds a new fixture for each test, so every test starts with its own hygiene tables
// while the rows of one table share them.
class Branch : public testing::Test {
 protected:
  // Parses and resolves `source` (after `edit`), then runs the remover.
  kuv_test::Parsed remove(std::string_view source, bool* changed = nullptr,
                          const std::function<void(Module&)>& edit = {}) {
    kuv_test::Parsed parsed = kuv_test::parse_source(source);
    if (!parsed.module) {
      // The failure is recorded here and the empty result returned, so callers must check `module`
      // before they use it.
      ADD_FAILURE() << "does not parse: " << source;
      return parsed;
    }
    // Runs before the resolver, so that identifiers in anything `edit` puts into the tree are
    // resolved like the parsed ones.
    if (edit) edit(*parsed.module);
    // The resolver and the remover must get the same unresolved mark. It is how the pass can tell
    // the global `undefined` from a parameter of that name, a difference the
    // ConditionalOfTwoUndefinedValues rows depend on.
    const auto unresolved = kuv_common::HygieneMark::fresh();
    const auto top_level = kuv_common::HygieneMark::fresh();
    kuv_transforms_base::resolver::resolver(unresolved, top_level, false)
        .visit_mut_module(*parsed.module);
    opt::Remover pass = opt::dead_branch_remover(unresolved);
    pass.visit_mut_module_items(parsed.module->body);
    if (changed) *changed = pass.changed;
    return parsed;
  }

  void expect(const Case& c, const std::function<void(Module&)>& edit = {}) {
    SCOPED_TRACE(std::string("source: ") + std::string(c.source));
    bool changed = false;
    kuv_test::Parsed actual = remove(c.source, &changed, edit);
    // For a kSame row the source is parsed a second time as the expectation, since the first tree
    // has been rewritten in place.
    const std::string_view expected = c.expected == kSame ? c.source : c.expected;
    kuv_test::Parsed wanted = kuv_test::parse_source(expected);
    ASSERT_TRUE(actual.module.has_value());
    ASSERT_TRUE(wanted.module.has_value()) << "expected does not parse: " << expected;
    // An edited source that should stay as it is has to be compared with an equally edited
    // expectation, or the edit itself would show up as a difference.
    if (c.expected == kSame && edit) edit(*wanted.module);
    // `same_tree` has already normalized both trees when the message is built, so the printed
    // texts show the normalized forms.
    EXPECT_TRUE(same_tree(actual, wanted)) << "got:\n"
                                           << printed(actual) << "expected:\n"
                                           << printed(wanted);
    if (c.changed) {
      EXPECT_EQ(changed, *c.changed);
    }
  }

  void expect_all(const std::vector<Case>& cases) {
    // An ASSERT that fails in `expect` returns from that call only, so the remaining rows still
    // run.
    for (const Case& c : cases) expect(c);
  }

  // Must be declared before `scope_`, which is initialized with a reference to it; members are
  // built in order of declaration and destroyed in reverse.
  kuv_common::HygieneGlobals globals_;
  kuv_common::HygieneScope scope_{globals_};
};

// ---- Single statements ----

TEST_F(Branch, BlocksCollapseWhenTheirOnlyStatementAddsAtMostOneLevel) {
  // The braces go when what they hold adds no more than one level. "while (a) b();" adds one and
  // is unwrapped; "if (a) if (b) d();" adds two and keeps its block. A lexical, function or class
  // declaration keeps the braces at any depth, as it may not stand alone as a loop body.
  expect_all({
      {"while (c) {}", "while (c) ;"},
      {"while (c) { x(); }", "while (c) x();"},
      {"while (c) { let a = 1; }", kSame},
      {"while (c) { function f() {} }", kSame},
      {"while (c) { class K {} }", kSame},
      {"while (c) { if (a) if (b) d(); }", kSame},
      {"while (c) { while (a) b(); }", "while (c) while (a) b();"},
      {"while (c) { { { x(); } } }", "while (c) x();"},
  });
}

TEST_F(Branch, StatementDepthCountsTheLevelsAStatementAdds) {
  // Depth is one for the statement plus the deeper of its branches: in "if (a) {} else while (b)
  // c();" the empty block gives 0 and the loop 1, so the result is 2. Blocks, labels, switches,
  // declarations and expression statements give 0 whatever they contain, so "{ if (a) b(); }" is 0
  // although the `if` alone is 1.
  const struct {
    std::string_view source;
    uint32_t depth;
  } rows[] = {
      {"x();", 0},
      {"{ if (a) b(); }", 0},
      {"L: while (a) b();", 0},
      {"switch (a) {}", 0},
      {"let v = 1;", 0},
      {"if (a) b();", 1},
      {"if (a) {} else while (b) c();", 2},
      {"if (a) if (b) c(); else d();", 2},
      {"while (a) for (;;) b();", 2},
      {"for (const k in o) if (k) f();", 2},
      {"do ; while (a);", 2},
      {"try {} finally {}", 1},
      {"debugger;", 1},
      {";", 1},
  };
  for (const auto& row : rows) {
    // Parsing is enough here; `stmt_depth` takes only the statement and no marks.
    kuv_test::Parsed parsed = kuv_test::parse_source(row.source);
    ASSERT_TRUE(parsed.module.has_value()) << row.source;
    const auto* stmt = std::get_if<Stmt>(&parsed.module->body.at(0).base());
    ASSERT_NE(stmt, nullptr) << row.source;
    EXPECT_EQ(opt::stmt_depth(*stmt), row.depth) << row.source;
  }
}

TEST_F(Branch, IfWithAKnownTestKeepsTheBranchThatRunsAndTheOtherOnesNames) {
  // A `var` belongs to the enclosing function or module even when its branch cannot run, so the
  // removed branch leaves a bare declaration behind: "else { var v = 1; b(); }" becomes "var v;"
  // placed before the surviving branch. Its initializer must not survive, as it would never have
  // run.
  expect_all({
      {"if (true) a(); else { var v = 1; b(); }", "var v; a();", true},
      {"if (false) { var v = 1; } else b();", "var v; b();", true},
      // Nothing left: the `if` goes without counting as a change.
      {"if (false) x();", "", false},
      {"if (0) {}", ""},
      {"if (1) { let q = 1; use(q); }", "{ let q = 1; use(q); }", true},
      // The test's effects stay.
      {"if ((f(), true)) a(); else b();", "f(); a();", true},
      {"if ([f()]) a();", "f(); a();", true},
      // A removed function keeps its name only: its parameters and locals
      // belong to it.
      {"if (false) { function g(p) { var q; } }", "var g;"},
      {"while (c) if (true) { var r = 1; r++; }", "while (c) { var r = 1; r++; }"},
  });
}

TEST_F(Branch, IfWithAnUnknownTest) {
  // With nothing left to guard, the test stays as a statement, since reading an unknown `x` may
  // throw. The row with two `if`s and one `else` gains braces around the inner statement, which
  // make it plain that the `else` belongs to the inner `if`; without an `else` there is nothing to
  // confuse and the row stays as it is.
  expect_all({
      {"if (f()) ;", "f();", true},
      {"if (x) a(); else {}", "if (x) a();"},
      {"if (x) a(); else ;", "if (x) a();"},
      // The empty block becomes an empty statement first, and an `if` of
      // an empty consequent keeps only its test.
      {"if (x) {}", "x;", true},
      {"if (x) ;", "x;", true},
      {"if (a) if (b) c(); else d();", "if (a) { if (b) c(); else d(); }"},
      {"if (a) if (b) c();", kSame},
  });
}

TEST_F(Branch, LabelsLoopsAndTry) {
  // A test with effects cannot go with its loop: "while (f() && false)" still calls `f` once, so
  // the loop stays and only its body shrinks to the declared name. A `do` body runs once under a
  // false test and can be unwrapped if no conditional jump depends on the loop, as "if (c) break;"
  // does. An empty `try` cannot throw, so its handler is dropped down to its `var` names while the
  // `finally` body stays.
  expect_all({
      {"L: {}", ""},
      {"L: break L;", ""},
      {"for (;;) { L: continue; }", "for (;;) L: continue;"},
      {"M: for (;;) { L: break M; }", "M: for (;;) L: break M;"},
      {"while (1) x();", "while (true) x();"},
      {"while (f() || true) x();", kSame},
      {"while (0) { var i = 0; }", "var i;"},
      {"while (false) f();", ""},
      {"while (f() && false) { var k = 1; }", "while (f() && false) var k;"},
      {"do { a(); break; b(); } while (false)", "a();"},
      {"do { a(); continue; } while (false)", "a();"},
      {"do { if (c) break; a(); } while (false)", kSame},
      {"do x(); while (true)", "for (;;) x();"},
      {"do x(); while (f())", kSame},
      {"do { a(); } while (0, false)", "a();"},
      {"for (i = 0; false; i++) { var j; }", "for (i = 0; false;) var j;"},
      {"for (; false;) y();", ""},
      {"while (c) try {} catch (e) { var z = 1; } finally { \"use strict\"; f(); }",
       "while (c) { \"use strict\"; var z; f(); }"},
      {"try {} catch (e) {}", ""},
      {"try {} catch (e) { var w = 1; }", "var w;"},
      {"while (c) try { a(); } finally {}", "while (c) { a(); }"},
      {"try { a(); } catch (e) {}", kSame},
  });
}

TEST_F(Branch, DeclarationsAndExpressionStatements) {
  // A declarator with an empty pattern goes when its initializer is a plain value and stays when
  // it is a call, as in "var {} = f();". String statements are left alone because they may be
  // directives.
  expect_all({
      {"var [] = 1, {} = null, [x] = 2;", "var [x] = 2;"},
      {"var {} = f();", kSame},
      {"var [] = [];", ""},
      {"\"use strict\";", kSame},
      {"\"\";", kSame},
      {"1;", ""},
      {"1 + f();", "f();"},
      {"function t() { var [] = 1; 2; g(), 3; if (c) { var {} = 0, y = 1; } }",
       "function t() { g(); if (c) var y = 1; }"},
  });
}

// ---- Unused results, sequences, `for` heads and patterns ----

// `ignore_result` itself, row by row: the expression statement's expression
// is reduced without any visit before.
TEST_F(Branch, IgnoreResultRowByRow) {
  // `drop_strings` set to false keeps "'s';" but still drops the empty string. `prefix` gives rows
  // real bindings to work with: "v = v;" can vanish because `v` is a known `let`, whereas a bare
  // "x;" stays. Where only one side of a conditional matters it becomes a logical operator: in "c
  // ? 1 : f();" the call runs when `c` is falsy, so the result is "c || f();". An array with a
  // spread stays an array, because spreading iterates its operand.
  const struct {
    std::string_view source;    // one expression statement
    std::string_view expected;  // kSame: E unchanged; "": nothing left
    bool drop_strings = true;
    std::string_view prefix = "";  // declarations before the statement
  } rows[] = {
      {"true;", ""},
      {"null;", ""},
      {"1.5;", ""},
      {"/re/g;", ""},
      {"'s';", ""},
      {"'s';", kSame, false},
      {"'';", "", false},
      {"10n;", kSame},
      {"(f());", "f();"},
      {"v = v;", "", true, "let v = 1;"},
      {"v = w;", kSame, true, "let v = 1, w = 2;"},
      {"f() + 1;", "f();"},
      {"1 + f();", "f();"},
      {"f() * g();", "f(), g();"},
      {"'a' + 'b';", ""},
      {"a && b();", kSame},
      {"a && 1;", "a;"},
      {"true && f();", "f();"},
      {"false && f();", ""},
      {"a || b();", kSame},
      {"a || 1;", "a;"},
      {"1 || f();", ""},
      {"0 || f();", "f();"},
      {"null ?? f();", "f();"},
      // `??` evaluates its right side only after null or undefined.
      {"0 ?? f();", kSame},
      {"!function () {}();", kSame},
      {"!f();", "f();"},
      {"-f();", "f();"},
      {"+f();", "f();"},
      {"~f();", "f();"},
      {"void f();", "f();"},
      {"typeof x;", kSame},
      {"delete o.p;", kSame},
      {"[1, f(), , ...g];", "[f(), ...g];"},
      {"[1, f(), g()];", "f(), g();"},
      {"[1, 2];", ""},
      {"({ a: 1, b: f() });", "f();"},
      {"({ a: 1 });", ""},
      {"({ ...o });", "({ ...o });"},
      {"new Date();", ""},
      {"new Date(f());", "f();"},
      {"new Foo();", kSame},
      {"Date(f(), ...g);", "[f(), ...g];"},
      {"Math.max(f(), 1);", "f();"},
      {"foo(1);", kSame},
      {"`a${f()}b${1}`;", "f();"},
      {"(function () {});", ""},
      {"(a(), 1);", "a();"},
      {"(a(), b(), 1);", "a(), b();"},
      {"(a(), b());", kSame},
      {"c ? f() : 1;", "c && f();"},
      {"c ? 1 : f();", "c || f();"},
      {"c ? f() : g();", kSame},
      {"c ? 1 : 2;", "c;"},
      {"this;", kSame},
      {"x;", kSame},
      {"o.p;", kSame},
      {"x++;", kSame},
      {"x += 1;", kSame},
      {"() => 1;", kSame},
      // A class among the effects is kept whole when defining it may run
      // code, and dropped when it cannot.
      {"[class { static x = f(); }, g()];", "(class { static x = f(); }), g();"},
      {"[class {}, g()];", "g();"},
  };
  for (const auto& row : rows) {
    const std::string source = std::string(row.prefix) + std::string(row.source);
    SCOPED_TRACE(source);
    kuv_test::Parsed parsed = kuv_test::parse_source(source);
    ASSERT_TRUE(parsed.module.has_value());
    const auto unresolved = kuv_common::HygieneMark::fresh();
    // Needed although no pass runs: `ignore_result` is given a context built from the unresolved
    // mark, and that mark has to be present on the identifiers.
    kuv_transforms_base::resolver::resolver(unresolved, kuv_common::HygieneMark::fresh(), false)
        .visit_mut_module(*parsed.module);
    auto& body = parsed.module->body;
    // The statement under test is the last item, as any declarations from `prefix` come before it.
    auto* stmt = std::get_if<Stmt>(&body.back().base());
    ASSERT_NE(stmt, nullptr);
    auto* es = std::get_if<ExprStmt>(&stmt->base());
    ASSERT_NE(es, nullptr);
    // Taken from a remover built with this row's mark, so the helper sees the same context the
    // full pass would give it.
    const kuv_utils::ExprCtx ctx = opt::dead_branch_remover(unresolved).expr_ctx;
    // The expression is moved out, which leaves `*es->expr` unusable until a result is put back.
    // No value means that nothing has to be evaluated.
    std::optional<Expr> left = opt::ignore_result(std::move(*es->expr), row.drop_strings, ctx);
    if (left) {
      *es->expr = std::move(*left);
    } else {
      // Removes the whole statement, since an expression statement cannot be empty. `stmt` and
      // `es` point into the removed item and must not be used from here on.
      body.pop_back();
    }
    const std::string wanted_source =
        row.expected == kSame ? source : std::string(row.prefix) + std::string(row.expected);
    kuv_test::Parsed wanted = kuv_test::parse_source(wanted_source);
    ASSERT_TRUE(wanted.module.has_value()) << wanted_source;
    EXPECT_TRUE(same_tree(parsed, wanted)) << "got:\n"
                                           << printed(parsed) << "expected:\n"
                                           << printed(wanted);
  }
}

TEST_F(Branch, UnusedResultsAsStatements) {
  // Some of the reductions from the row-by-row table again, this time through the whole pass,
  // where other rewrites also see the expression and emptied statements have to leave the list.
  expect_all({
      {"a && b();", kSame},
      {"true && f();", "f();"},
      {"false && f(); 0; void 0; (function () {});", ""},
      {"x || 1;", "x;"},
      {"typeof x; !function () {}();", kSame},
      {"[1, f(), , ...g];", "[f(), ...g];"},
      {"new Date();", ""},
      {"c ? f() : 1;", "c && f();"},
  });
}

TEST_F(Branch, SequencesInAndOutOfCalleePosition) {
  // In callee position a leading element can carry meaning even without effects. "(0, obj.m)()"
  // calls the method without `obj` as `this`, and "(1, eval)('x')" is an indirect eval, so one
  // element has to stay in front. When a call such as `f()` already stands there, the literal
  // after it can go. Outside a callee "(1, f())" is simply `f()`.
  expect_all({
      {"(a, 1, b());", "a, b();"},
      {"(0, obj.m)();", kSame},
      {"(1, 2, obj.m)();", "(1, obj.m)();"},
      {"(1, 2, eval)('x');", "(1, eval)('x');"},
      {"(f(), 1, g)();", "(f(), g)();"},
      // Before a plain last element strings are kept unless empty.
      {"use((\"\", \"s\", f()));", "use((\"s\", f()));"},
      {"use((1, f()));", "use(f());"},
  });
}

TEST_F(Branch, ForHeads) {
  // A missing test means true, so a test known to be true is dropped. With a false test the
  // initializer still runs once: "for (i = 0; 0;) f();" keeps the assignment and loses the body,
  // while the same loop without an initializer disappears.
  expect_all({
      {"for (1; x; i++) ;", "for (; x; i++) ;"},
      {"for (; 1;) f();", "for (;;) f();"},
      {"for (; 0;) f();", ""},
      {"for (i = 0; 0;) f();", "for (i = 0; false;) ;"},
      {"for (; x; 1) f();", "for (; x;) f();"},
      {"for (; x; i++, 2) f();", "for (; x; i++) f();"},
      {"for (let i = 0; x;) f();", kSame},
  });
}

TEST_F(Branch, PatternsAndAssignments) {
  // A default of undefined changes nothing and goes, unless computing it has an effect, as `void
  // g()` does. An empty nested pattern stays beside a rest element, because removing the key `a`
  // would let that property flow into `r`, and a computed key stays because evaluating it may run
  // code. In an array only trailing empty patterns go: "[, a, []]" keeps its leading hole so that
  // `a` still takes the second element.
  expect_all({
      {"function f({ a = undefined }: any, x: number = void 0, {}: any = 5) {}",
       "function f({ a }: any, x: number, {}: any) {}"},
      {"function f(x: number = void g()) {}", kSame},
      {"const { a: {}, b } = o;", "const { b } = o;"},
      {"const { a: {}, ...r } = o;", kSame},
      {"const { [k]: {}, b } = o;", kSame},
      {"const [[], {}] = o;", kSame},
      {"const [a, [], {}] = o;", "const [a] = o;"},
      {"const [, a, []] = o;", "const [, a] = o;"},
      {"[] = f();", "f();"},
      {"({} = f());", "f();"},
      {"[, ,] = f();", "f();"},
      {"[a] = f();", kSame},
  });
}

TEST_F(Branch, ConditionalOfTwoUndefinedValues) {
  // When both arms are undefined the consequent is kept in the form it was written in. That is
  // only right if reading the test is harmless, which holds for the local `x`, and if `undefined`
  // really is the global: in the last row it is a parameter and may hold any value.
  expect_all({
      {"let x = 1; use(x ? undefined : void 0);", "let x = 1; use(undefined);"},
      {"let x = 1; use(x ? void 0 : undefined);", "let x = 1; use(void 0);"},
      // A global's read may throw.
      {"use(x ? undefined : void 0);", kSame},
      {"use(f() ? undefined : void 0);", kSame},
      {"let x = 1; use(x ? undefined : void f());", kSame},
      {"function t(undefined: number, x: number) { use(x ? undefined : void 0); }", kSame},
  });
}

// ---- Statement lists ----

TEST_F(Branch, ATerminatorCutsTheRestKeepingItsNames) {
  // The names of dropped `var`s move in front of the terminator, while a function declaration
  // stays behind it because it is hoisted and may be called earlier. An exported declaration stays
  // too, as importers depend on it, and the `throw` ends up after it. In the last row an `if`
  // around a `var` shrinks to the name, and the pass reports no change for that.
  expect_all({
      {"function t() { f(); return; g(); var a = 1; function h() {} let b = 2; }",
       "function t() { f(); var a; return; function h() {} }", true},
      {"throw e; export const x = 1; var y;", "export const x = 1; var y; throw e;"},
      {"function t() { f(); return; }", kSame, false},
      {"for (;;) { a(); continue; b(); }", "for (;;) { a(); continue; }", true},
      {"function t() { throw e; class K {} const c = 1; }", "function t() { throw e; }", true},
      {"function t() { return; if (x) { var n = 1; } }", "function t() { var n; return; }", false},
  });
}

TEST_F(Branch, BlocksAreSplicedUnlessTheyKeepAScope) {
  // A block without lexical declarations has no scope to protect, so its statements move into the
  // list around it. In the second row `e()` stays behind the spliced "return x;": a terminator
  // that arrives from a block does not cut the outer list in the same run. The dangling `else`
  // keeps the braces in the "if (true)" row.
  expect_all({
      {"a(); { b(); c(); } d();", "a(); b(); c(); d();"},
      {"function t(): number { { var x = 1; return x; } e(); }",
       "function t(): number { var x = 1; return x; e(); }"},
      {"{ let y = 1; z(y); }", kSame},
      {"function t() { { return; var x; } }", "function t() { var x; return; }"},
      {"a();;; {} b();", "a(); b();"},
      {"if (true) if (b) x(); else y();", "{ if (b) x(); else y(); }", true},
      {"", "", false},
      {"function t() {}", kSame, false},
  });
}

// A list is rebuilt from its first element that the rewrite touches: what
// comes before stays as it is and where it is, and a list with nothing to
// rewrite is left whole.
TEST_F(Branch, ListsRewrittenFromTheirFirstTouchedElement) {
  // The rows vary where the first touched element lies. In the first it is the empty block at
  // index 3, after an export, an `if` and a call that must come through in place. The second to
  // last has it at the end, behind an import.
  expect_all({
      {"export const k = 1; if (x) y(); a(); {} b();", "export const k = 1; if (x) y(); a(); b();"},
      {"function t() { if (x) y(); a(); 2n; }", "function t() { if (x) y(); a(); }"},
      {"function t() { a(); if (x) y(); return; b(); }", "function t() { a(); if (x) y(); return; }",
       true},
      {"function t(): number { a(); b(); return c; }", kSame, false},
      {"a(); if (x) y(); { let z = 1; ;; z; }", "a(); if (x) y(); { let z = 1; z; }"},
      {"import { u } from './u'; a(u); ;", "import { u } from './u'; a(u);"},
      {"function t() { a(); while (x) { if (y) break; b(); } }", kSame},
  });
}

TEST_F(Branch, BigIntStatementsDependOnTheEnclosingList) {
  // The same literal stays in the module's own list and goes from a function's. In an `else`
  // branch it outlives its block, as "else 10n;", but as the sole content of a consequent it goes
  // and leaves only the test.
  expect_all({
      {"10n;", kSame},
      {"function t() { 10n; }", "function t() {}"},
      {"function t() { if (c) {} else { 10n; } }", "function t() { if (c) ; else 10n; }"},
      {"function t() { if (c) { 10n; } }", "function t() { c; }"},
  });
}

// ---- Switch statements ----

TEST_F(Branch, SwitchEdgeCases) {
  // With a known discriminant the matching case is followed through its fall-through. For "switch
  // (2)" the match is case 2, which runs `b()`, falls into case 3 for `c()` and ends at the
  // `break`; cases 1 and 4 never run and leave only `v` and `w`. A default placed first works
  // alike, running `a()` and falling into `b()`. A test of unknown value such as `y` keeps the
  // switch, though cases before it that cannot match are still removed.
  expect_all({
      {"switch (x) { case 1: break; default: }", "x;"},
      {"switch (f()) {}", "f();"},
      {"switch (1) {}", ""},
      {"if (c) switch (g()) { default: a(); break; b(); }", "if (c) { g(); a(); }"},
      {"if (c) switch (2) { case 1: var v = 1; a(); case 2: b(); case 3: c(); break; "
       "case 4: d(); var w; }",
       "if (c) { var v, w; b(); c(); }"},
      {"switch (1) { case 1: if (x) break; a(); }", kSame},
      {"if (c) switch (x) { case x: f(); }", "if (c) { x; f(); }"},
      {"switch (\"a\") { case \"b\": f(); break; default: g(); }", "g();"},
      {"if (c) switch (1) { default: a(); case 2: b(); break; case 3: c(); }",
       "if (c) { a(); b(); }"},
      {"switch (1) { case 2: var z; }", "var z;"},
      {"switch (1) { case 2: a(); case y: b(); }", "switch (1) { case y: b(); }"},
      {"switch (null) { case null: a(); }", "a();"},
      {"switch (true) { case true: a(); }", "a();"},
      {"switch (true) { case false: a(); default: b(); }", "b();"},
  });
}

TEST_F(Branch, SwitchNumbersMatchExactly) {
  // Cases compare as `===` does, without any tolerance: 1.00000000001 is not 1, so the default is
  // chosen, while 3.0 is the same number as 3. Switches on `NaN` are left alone.
  expect_all({
      {"switch (1) { case 1.00000000001: a(); break; default: b(); }", "b();"},
      {"switch (3) { case 3.0: a(); }", "a();"},
      {"switch (NaN) { case NaN: a(); }", kSame},
      {"switch (NaN) { case 1: a(); }", kSame},
      {"switch (0) { case 1: a(); case 2: var q = 1; }", "var q;"},
  });
}

TEST_F(Branch, SwitchOnZeroSelectsANegativeZeroCase) {
  // The simplifier folds `-0` to a number literal; the parser gives a unary
  // minus, so the test is made the literal before the pass runs.
  auto minus_zero = [](Module& m) {
    // `std::get` throws if the first item is not a switch statement, so the edit fits only sources
    // that begin with one.
    auto& sw = std::get<SwitchStmt>(std::get<Stmt>(m.body.at(0).base()).base());
    **sw.cases.at(0).test = Expr(Lit(Number{.span = {}, .value = -0.0, .raw = std::nullopt}));
  };
  // Under `===` zero and negative zero are equal, so the case matches; a comparison of sign bits
  // would miss it.
  expect({"switch (0) { case -0: a(); }", "a();"}, minus_zero);
}

TEST_F(Branch, SwitchGuardsOnUpdates) {
  // An update in a case test or in the discriminant changes a variable, so a switch that would
  // otherwise reduce stays whole; compare "case 1: break;" with "case y--: break;". With only a
  // default there is nothing to choose, and "x++" can become a statement that runs once before the
  // body.
  expect_all({
      {"switch (x) { case y++: a(); }", kSame},
      {"switch (x++) { case 1: a(); case 2: b(); }", kSame},
      {"if (c) switch (x++) { default: a(); }", "if (c) { x++; a(); }"},
      {"switch (x) { case y--: break; }", kSame},
  });
}

TEST_F(Branch, SwitchOfEmptyCasesBeforeADefault) {
  // In the second row `g()` is called only when `x` is not 1, so turning it into a plain statement
  // would call it too often. Literal tests have no effects and can be dropped in front of the
  // default. When no case matches and there is no default, the bodies go, including one with a
  // conditional `break`, and only declared names remain.
  expect_all({
      // Only the first test surely runs, so only its effects may be kept.
      {"if (c) switch (f()) { case g(): case 1: default: a(); }", "if (c) { f(); g(); a(); }"},
      {"switch (x) { case 1: case g(): default: a(); }", kSame},
      {"if (c) switch (x) { case 1: case 2: default: a(); b(); }", "if (c) { x; a(); b(); }"},
      // No case can run.
      {"switch (1) { case 2: a(); case 3: var q = 1; }", "var q;"},
      {"switch (1) { case 2: if (x) break; a(); }", ""},
  });
}

TEST_F(Branch, SwitchCaseTestsRunOnlyUpToTheFirstMatch) {
  // In the first row 1 matches at once, so `g()` is never called and must not appear in the
  // result, although the body behind it is still reached by falling through. In "switch (x) { case
  // y: a(); case x: b(); }" the variable `y` may hold the same value as `x`, so the later, certain
  // match cannot be chosen.
  expect_all({
      {"if (c) switch (1) { case 1: a(); case g(): b(); }", "if (c) { a(); b(); }"},
      {"if (c) switch (1) { case 1: a(); break; case g(): var u = 1; }", "if (c) { var u; a(); }"},
      // A test that may equal the discriminant stops the selection.
      {"switch (x) { case y: a(); case x: b(); }", kSame},
      {"switch (x) { case undefined: a(); case x: b(); }", kSame},
      {"switch (1n) { case 1n: a(); default: b(); }", kSame},
  });
}

TEST_F(Branch, SwitchRemovedCasesKeepTheirNames) {
  // The declaration stays and the call in its initializer goes, because case 2 never runs. The
  // name moves in front of the switch, and where the switch was the single statement of an `if`, a
  // block is added to hold both.
  expect_all({
      {"switch (1) { case 2: var z = f(); case y: b(); }", "var z; switch (1) { case y: b(); }"},
      {"if (c) switch (1) { case 2: var z = f(); case y: b(); }",
       "if (c) { var z; switch (1) { case y: b(); } }"},
      {"switch (1) { case 2: var z; case 3: case 4: default: a(); }", "var z; a();"},
  });
}

// ---- Jumps that keep their construct ----

TEST_F(Branch, JumpsOutOfALoopRunOnceKeepTheLoop) {
  // Unwrapping the loop must not leave a jump without a target or change what it skips. In the
  // first row `break` has to run `f()` and then skip `g()`, which needs the loop. "break L" may
  // leave any labelled statement, so the `do` can become a plain block under `L`; "continue L"
  // needs a loop and keeps it.
  expect_all({
      {"do { try { break; } finally { f(); } g(); } while (false)", kSame},
      {"L: do { a(); continue L; } while (false)", kSame},
      {"L: do { while (x) { continue L; } } while (false)",
       "L: do { while (x) continue L; } while (false)"},
      {"do { L: { break; } a(); } while (false)", "do { L: break; a(); } while (false)"},
      {"do { a(); break; b(); } while (false)", "a();"},
      // Jumps that stay inside a loop or switch nested in the body do not.
      {"do { while (x) { break; } a(); } while (false)", "while (x) break; a();"},
      // A `break` inside a switch is a conditional stopper, wherever it goes.
      {"do { switch (y) { case 1: b(); break; } a(); } while (false)", kSame},
      {"do { for (;;) { continue; } a(); } while (false)", "for (;;) continue; a();"},
      {"L: do { a(); break L; } while (false)", "L: { a(); break L; }"},
  });
}

TEST_F(Branch, FallThroughReachesEveryCaseItCan) {
  // What matters is every case reachable from the selected one. Case 1 falls into case 2, whose
  // conditional `break` would lose its target, so the switch stays; with `return` or an outer
  // `continue` in its place the jump does not need the switch and the bodies are joined. Where
  // case 1 ends in its own `break`, case 2 is out of reach and is removed although the switch
  // remains.
  expect_all({
      {"switch (1) { case 1: try { break; } finally { f(); } a(); case 2: b(); }", kSame},
      {"switch (1) { case 1: a(); case 2: if (x) break; b(); case 3: c(); }", kSame},
      {"switch (1) { case 1: if (x) break; a(); case 2: b(); }", kSame},
      {"switch (1) { default: if (x) break; a(); case 2: b(); }", kSame},
      {"function t() { if (c) switch (1) { case 1: a(); case 2: if (x) return; b(); case 3: c(); } "
       "}",
       "function t() { if (c) { a(); if (x) return; b(); c(); } }"},
      {"function t() { if (c) switch (1) { case 1: a(); case 2: return; case 3: c(); var k; } }",
       "function t() { if (c) { var k; a(); return; } }"},
      {"switch (1) { case 1: if (x) break; a(); break; case 2: b(); }",
       "switch (1) { case 1: if (x) break; a(); break; }"},
      {"for (;;) { if (c) switch (1) { case 1: a(); case 2: try { continue; } finally { f(); } } }",
       "for (;;) if (c) { a(); try { continue; } finally { f(); } }"},
  });
}

// ---- Catalogue and nesting ----

TEST(BranchCatalogue, BothPassesHaveARow) {
  EXPECT_EQ(kuv_visit::PassInfo<opt::Remover>::kName, "dead_branch_remover");
  EXPECT_EQ(kuv_visit::PassInfo<opt::InlineGlobals>::kName, "inline_globals");
  EXPECT_FALSE(kuv_visit::PassInfo<opt::Remover>::kWhy.empty());
}

TEST(BranchNesting, InputNestedToTheParsersLimitPassesOnAPoolStack) {
  // `make` builds a source with n levels of nesting, so one shape can be tried at whatever depth
  // the parser accepts.
  struct Shape {
    const char* name;
    std::function<std::string(size_t)> make;
    std::string_view expected;  // empty: only that the pass returns
  };
  // Shapes with an expected text fold away at every level, so the rewritten part has to be carried
  // up through the whole depth. The others keep an unknown test or a `let` at each level, so the
  // nesting remains and the pass has to come back through it.
  const std::vector<Shape> shapes = {
      {"known ifs",
       [](size_t n) {
         return kuv_test::repeat("if (true) { ", n) + "a();" + kuv_test::repeat(" }", n);
       },
       "a();"},
      {"blocks with lets",
       [](size_t n) {
         return kuv_test::repeat("{ let v = 1; ", n) + "a(v);" + kuv_test::repeat(" }", n);
       },
       ""},
      {"unknown ifs",
       [](size_t n) {
         return kuv_test::repeat("if (c) { ", n) + "a();" + kuv_test::repeat(" }", n);
       },
       ""},
      {"loops run once",
       [](size_t n) {
         return kuv_test::repeat("do { ", n) + "a();" + kuv_test::repeat(" } while (false);", n);
       },
       "a();"},
      {"switches",
       [](size_t n) {
         return kuv_test::repeat("switch (1) { case 1: ", n) + "a();" + kuv_test::repeat(" }", n);
       },
       "a();"},
      {"else-if chain", [](size_t n) { return kuv_test::repeat("if (c) a(); else ", n) + "b();"; },
       ""},
      {"sequences",
       [](size_t n) {
         // Each level is a sequence with a plain 1 in front; as an argument and not a callee,
         // every one of them can go, which leaves "use(x);".
         return "use(" + kuv_test::repeat("(1, ", n) + "x" + kuv_test::repeat(")", n) + ");";
       },
       "use(x);"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    kuv_transforms_optimization_test_support::run_nested(
        shape.make, shape.expected, [](Module& module, kuv_common::HygieneMark unresolved) {
          // Enters through the module's item list as the fixture does, with the unresolved mark
          // supplied by `run_nested`, since this test has no fixture.
          opt::dead_branch_remover(unresolved).visit_mut_module_items(module.body);
        });
  }
}

}  // namespace
}  // namespace kuv_transforms_optimization_branch_test
