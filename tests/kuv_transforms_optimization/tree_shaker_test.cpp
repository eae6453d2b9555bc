// The tree shaker on parsed modules: each case parses a module, resolves it
// with a fresh unresolved mark, runs the shaker to its fixed point through
// the bounded driver and compares the result with the parsed expected
// source, tree against tree (spans, hygiene contexts, string raw texts and
// grouping parentheses aside), together with the number of runs it took.
// Then the switches of the configuration, the site count that bounds the
// runs, and the bound itself.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_common/hygiene.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"
#include "kuv_transforms_optimization/simplify/dce.hpp"
#include "nested_input.hpp"
#include "parsed_source.hpp"
#include "tree_normalize.hpp"

namespace kuv_transforms_optimization_tree_shaker_test {

namespace dce = kuv_transforms_optimization::simplify::dce;
using kuv_transforms_optimization_test_support::Normalize;
using kuv_transforms_optimization_test_support::printed;

constexpr std::string_view kSame = "<same>";

struct Case {
  std::string_view source;
  std::string_view expected;  // kSame: left as it is
  size_t runs;                // runs up to and including the one that changes nothing
};

dce::Config bundle_config(bool collapse = false) {
  return dce::Config{
      .names_to_retain = {}, .remove_top_level = true, .collapse_unused_var_decls = collapse};
}

// Reports a change after every run: a shaker whose fixed point never comes.
struct NeverSettles : dce::TreeShaker {
  using dce::TreeShaker::TreeShaker;
  bool changed() const { return true; }
};

class TreeShaker : public testing::Test {
 protected:
  kuv_test::Parsed parse_resolved(std::string_view source) {
    kuv_test::Parsed parsed = kuv_test::parse_source(source);
    if (!parsed.module) {
      ADD_FAILURE() << "does not parse: " << source;
      return parsed;
    }
    kuv_transforms_base::resolver::resolver(unresolved_, kuv_common::HygieneMark::fresh(), false)
        .visit_mut_module(*parsed.module);
    return parsed;
  }

  void expect(const Case& c, const dce::Config& config) {
    SCOPED_TRACE(std::string("source: ") + std::string(c.source));
    kuv_test::Parsed actual = parse_resolved(c.source);
    ASSERT_TRUE(actual.module.has_value());
    auto runs = dce::shake_to_fixed_point(dce::dce(config, unresolved_), *actual.module);
    ASSERT_TRUE(runs.has_value()) << runs.error().message;
    EXPECT_EQ(*runs, c.runs);

    const std::string_view expected = c.expected == kSame ? c.source : c.expected;
    kuv_test::Parsed wanted = kuv_test::parse_source(expected);
    ASSERT_TRUE(wanted.module.has_value()) << "expected does not parse: " << expected;
    Normalize normalize;
    normalize.visit_mut_module(*actual.module);
    normalize.visit_mut_module(*wanted.module);
    kuv_ast::EqIgnoreCtxtScope by_text;
    EXPECT_TRUE(actual.module->eq_ignore_span(*wanted.module)) << "got:\n"
                                                               << printed(actual) << "expected:\n"
                                                               << printed(wanted);
  }

  void expect_all(const std::vector<Case>& cases, const dce::Config& config = bundle_config()) {
    for (const Case& c : cases) expect(c, config);
  }

  kuv_common::HygieneGlobals globals_;
  kuv_common::HygieneScope scope_{globals_};
  kuv_common::HygieneMark unresolved_ = kuv_common::HygieneMark::fresh();
};

TEST_F(TreeShaker, RemovesWhatNobodyUsesRunAfterRun) {
  expect_all({
      // Declarations.
      {"function f() {}", "", 2},
      {"function a() { b(); } function b() { a(); }", "", 2},
      {"function a() { b(); } function b() {}", "", 2},
      {"function a() { b(); } function b() {} a();", kSame, 1},
      // What an unused function uses goes in the same run, unless something
      // else still uses it; what a declaration that is not a function of the
      // module's body uses waits for the run after its removal.
      {"function a() { b(); } function b() {} b();", "function b() {} b();", 2},
      {"function a() { b(); } function b() {} var x = g(b);", "function b() {} var x = g(b);", 2},
      {"function a() { b(); } function b() { c(); } function c() { b(); }", "", 2},
      {"function a() { b(); b(); } function b() { c(); } function c() { b(); } c();",
       "function b() { c(); } function c() { b(); } c();", 2},
      {"function a() { function g() { b(); } g(); } function b() {}", "", 3},
      {"class C { m() { f(); } } function f() {}", "", 3},
      {"class C { constructor() {} m() {} #p() {} q = 1; static r = 'x'; ; }", "", 2},
      {"class C { static {} }", kSame, 1},
      {"class C { p = f(); }", kSame, 1},
      {"class C { [k]() {} }", kSame, 1},
      {"class C { ['k'] = 1; }", kSame, 1},
      {"class C { #p = f(); }", kSame, 1},
      {"class C extends make() {}", kSame, 1},
      {"class B {} class C extends B {}", "", 3},
      // Variable declarators.
      {"var x = sideEffect(); var y = 1;", "var x = sideEffect();", 2},
      {"let a = 1, b = g(), c;", "let b = g();", 2},
      {"const { a } = o;", kSame, 1},
      {"const [a] = o;", kSame, 1},
      {"{ let t = 1; }", "", 2},
      {"try { let a = 1; } catch (e) { let b = 1; } finally { let c = 1; }",
       "try {} catch (e) {} finally {}", 2},
      {"switch (k) { case 1: let a = 1; g(); }", "switch (k) { case 1: g(); }", 2},
      {"while (c) { let a = 1; }", "while (c) {}", 2},
      {"for (var i = 0; ; ) {}", kSame, 1},
      // Assignments.
      {"let x; x = 5;", "5;", 3},
      {"let x; x = f();", kSame, 1},
      {"let x; use(x = 5);", "use(5);", 3},
      {"let x = 0; x += 1;", kSame, 1},
      {"y = 5;", kSame, 1},
      {"let x; x = 5; use(x);", kSame, 1},
      // Modules.
      {"export function f() {} export const c = 1; export class K {}", kSame, 1},
      {"import { a } from 'm';", kSame, 1},
      {"function f() {} export { f };", kSame, 1},
      {"function f() {} export default f;", kSame, 1},
      {"export default function () { var unused = 1; }", kSame, 1},
      {"export function f() { var unused = 1; }", "export function f() {}", 2},
      // Nested scopes.
      {"export function f() { function g() {} var v; let w = 1; }", "export function f() {}", 2},
      {"export const h = () => { let a = 1; };", "export const h = () => {};", 2},
      {"export const h = function () { let a = 1; };", "export const h = function () {};", 2},
      // Lists that are left alone.
      {"'use asm'; function f() {} var x = 1;", kSame, 1},
      {"export function f() { 'use asm'; var x = 1; }", kSame, 1},
      // Object factories.
      {"(function () { return { a, b: c }; })();", "({ a, b: c });", 2},
      {"(function () { return { a }; })(1);", kSame, 1},
      {"(function (p) { return { a }; })();", kSame, 1},
      {"(function () { f(); return { a }; })();", kSame, 1},
      {"(function () { return { ...a }; })();", kSame, 1},
      {"(function () { return { b: c.d }; })();", kSame, 1},
      {"(function g() { return { a }; })();", kSame, 1},
      {"(async function () { return { a }; })();", kSame, 1},
  });
}

// However long, a chain of unused functions goes in one run, declared in
// the order of the calls or against it; the next run finds nothing left.
TEST_F(TreeShaker, AChainOfUnusedFunctionsGoesInOneRun) {
  for (size_t k : {1, 2, 3, 6, 1000}) {
    for (bool callee_first : {false, true}) {
      std::string source;
      for (size_t at = 1; at <= k; ++at) {
        const size_t i = callee_first ? k + 1 - at : at;
        source += "function f" + std::to_string(i) + "() {";
        if (i < k) source += " f" + std::to_string(i + 1) + "();";
        source += " }\n";
      }
      expect({source, "", 2}, bundle_config());
    }
  }
}

TEST_F(TreeShaker, CollapseSwitchTurnsDeadDeclarationsIntoTheirInitializers) {
  const struct {
    std::string_view source;
    Case on, off;
  } rows[] = {
      {"var p = f(), q = g();", {{}, "f(), g();", 2}, {{}, kSame, 1}},
      {"var p = f(), q = 2;", {{}, "f();", 2}, {{}, "var p = f();", 2}},
      {"let p;", {{}, "", 2}, {{}, "", 2}},
      {"var p = f(); use(p);", {{}, kSame, 1}, {{}, kSame, 1}},
      {"var { p } = f();", {{}, kSame, 1}, {{}, kSame, 1}},
  };
  for (const auto& row : rows) {
    expect(Case{row.source, row.on.expected, row.on.runs}, bundle_config(true));
    expect(Case{row.source, row.off.expected, row.off.runs}, bundle_config(false));
  }
}

TEST_F(TreeShaker, KeepsTopLevelBindingsUnlessAskedToRemoveThem) {
  const dce::Config config{
      .names_to_retain = {}, .remove_top_level = false, .collapse_unused_var_decls = false};
  expect_all(
      {
          {"function f() {} class C {} var v = 1; let w = 2;", kSame, 1},
          {"let x; x = 5;", kSame, 1},
          {"function outer() { function inner() {} var v = 1; let w = 2; } outer();",
           "function outer() {} outer();", 2},
          // A `let` directly in a function body is in a block; a `var` in a
          // block at the top level is in no function.
          {"{ var v = 1; let w = 2; }", "{ var v = 1; }", 2},
          {"function outer() { let x; x = 5; } outer();", "function outer() { 5; } outer();", 3},
      },
      config);
}

TEST_F(TreeShaker, RetainedNamesStayWhateverTheirContext) {
  const dce::Config config{.names_to_retain = {kuv_common::InternedStr("keep")},
                           .remove_top_level = true,
                           .collapse_unused_var_decls = true};
  expect_all(
      {
          {"function keep() {} function other() {}", "function keep() {}", 2},
          // A retained function stays, and so does what it uses.
          {"function keep() { f(); } function f() {} function g() { f(); }",
           "function keep() { f(); } function f() {}", 2},
          {"export function f() { var keep = 1; let keep2 = 1; }",
           "export function f() { var keep = 1; }", 2},
          {"let keep; keep = 5;", kSame, 1},
      },
      config);
}

TEST_F(TreeShaker, AWrappedCounterKeepsTheBindingItCounts) {
  // The pair's edges into `x` are discounted twice against one call: `x`
  // counts as used, and so stays beside the class that still calls it.
  expect(
      {"class A { static { class B { static { x(); } } B; } } function x() { new A(); }", kSame, 1},
      bundle_config());
}

// The driver's last run skips its walk when its analysis finds nothing to
// remove. Each row is shaken twice, by the driver and by a shaker that walks
// every run, and both must agree on the tree and the runs; `walks` is how
// many runs of the driver walked. Rows keep, in the run that settles,
// something the analysis finds unused (an initializer or class with effects,
// an assignment to a global, a retained name, an unread parameter), which the
// skip must weigh as the walk would; and rows whose later runs still remove.
TEST_F(TreeShaker, ARunFindingNothingToRemoveSkipsItsWalk) {
  const dce::Config keep_retained{.names_to_retain = {kuv_common::InternedStr("keep")},
                                  .remove_top_level = true,
                                  .collapse_unused_var_decls = false};
  const dce::Config top_level_kept{
      .names_to_retain = {}, .remove_top_level = false, .collapse_unused_var_decls = false};
  const struct {
    std::string_view source;
    dce::Config config;
    size_t runs, walks;
  } rows[] = {
      {"function f() {}", bundle_config(), 2, 1},
      {"class B {} class C extends B {}", bundle_config(), 3, 2},
      {"let x; x = 5;", bundle_config(), 3, 2},
      {"var y = 1; var x = sideEffect();", bundle_config(), 2, 1},
      {"var y = 1; var x = sideEffect();", bundle_config(true), 2, 1},
      {"function h() {} class C { p = f(); } class D { q = g(); }", bundle_config(), 2, 1},
      {"function f() {} y = 5;", bundle_config(), 2, 1},
      {"function f() {} let z; z = g();", bundle_config(), 2, 1},
      {"function f(p) {} f(); function g() {}", bundle_config(), 2, 1},
      {"function f() {} function keep() {}", keep_retained, 2, 1},
      {"function outer() { let x; x = 5; } outer();", top_level_kept, 3, 2},
      {"function f() {} (function () { return { a }; })();", bundle_config(), 2, 1},
      {"function f() {} for (var i = 0; ; ) {}", bundle_config(), 2, 2},
      {"class C { p = 1; }", bundle_config(), 2, 1},
      {"class B {} class C extends B {} var x = sideEffect();", bundle_config(), 3, 2},
      {"let a = 1, b = g(), c;", bundle_config(), 2, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("source: ") + std::string(row.source));
    kuv_test::Parsed skipping = parse_resolved(row.source);
    kuv_test::Parsed walking = parse_resolved(row.source);
    ASSERT_TRUE(skipping.module.has_value() && walking.module.has_value());
    const size_t bound = dce::count_sites(*skipping.module) + 1;

    dce::TreeShaker driven = dce::dce(row.config, unresolved_);
    driven.reruns_on_own_output = true;
    auto repeated = kuv_visit::repeat_mut(std::move(driven), bound);
    ASSERT_TRUE(kuv_visit::run_mut(repeated, *skipping.module).has_value());
    auto reference = kuv_visit::repeat_mut(dce::dce(row.config, unresolved_), bound);
    ASSERT_TRUE(kuv_visit::run_mut(reference, *walking.module).has_value());

    EXPECT_EQ(repeated.runs(), row.runs);
    EXPECT_EQ(reference.runs(), row.runs);
    EXPECT_EQ(reference.pass.walks(), row.runs);
    EXPECT_EQ(repeated.pass.walks(), row.walks);
    Normalize normalize;
    normalize.visit_mut_module(*skipping.module);
    normalize.visit_mut_module(*walking.module);
    kuv_ast::EqIgnoreCtxtScope by_text;
    EXPECT_TRUE(skipping.module->eq_ignore_span(*walking.module))
        << "skipping:\n"
        << printed(skipping) << "walking:\n"
        << printed(walking);
  }
}

TEST_F(TreeShaker, ResetStartsAFreshRun) {
  // The write to a global keeps the declared bindings read (and gathered).
  kuv_test::Parsed parsed = parse_resolved("class B {} class C extends B {} g = 1;");
  ASSERT_TRUE(parsed.module.has_value());
  dce::TreeShaker shaker = dce::dce(bundle_config(), unresolved_);
  EXPECT_EQ(shaker.pass, 0);
  shaker.visit_mut_module(*parsed.module);
  EXPECT_TRUE(shaker.changed());
  EXPECT_EQ(parsed.module->body.size(), 2u);
  const size_t declared = shaker.declared_bindings->size();
  EXPECT_EQ(declared, 2u);
  shaker.reset();
  EXPECT_EQ(shaker.pass, 1);
  EXPECT_FALSE(shaker.changed());
  EXPECT_FALSE(shaker.usage->has_counts());
  shaker.visit_mut_module(*parsed.module);
  EXPECT_TRUE(shaker.changed());
  EXPECT_EQ(parsed.module->body.size(), 1u);
  // Gathered once: `C`, gone since, is still among the declared bindings.
  EXPECT_EQ(shaker.declared_bindings->size(), declared);
}

TEST_F(TreeShaker, CountsEverySiteARunCanRemoveOrRewrite) {
  const struct {
    std::string_view source;
    size_t sites;
  } rows[] = {
      {"", 0},
      {"function f() {} class C {} export function g() {} export class K {}", 4},
      {"let a = 1, b; var { c } = o; for (const d of o) {}", 4},
      {"x = 1; y += 2; z ?"
       "?= 3; o.p = 4; [u] = o;",
       3},
      {"(function () {})(); (function () {})(1); (() => 0)(); f();", 1},
      {"(function () { var z; function g() { w = 1; } })();", 4},
      {"function f() {} class C {} let a; a = 1; (function () {})();", 5},
  };
  for (const auto& row : rows) {
    kuv_test::Parsed parsed = parse_resolved(row.source);
    ASSERT_TRUE(parsed.module.has_value());
    EXPECT_EQ(dce::count_sites(*parsed.module), row.sites) << row.source;
  }
}

TEST_F(TreeShaker, APassThatNeverSettlesFailsAtTheBound) {
  const struct {
    std::string_view source;
    std::string_view message;
  } rows[] = {
      {"", "internal error: pass tree_shaker still reported changes after 1 run"},
      {"function f() {} let a = 1;",
       "internal error: pass tree_shaker still reported changes after 3 runs"},
  };
  for (const auto& row : rows) {
    kuv_test::Parsed parsed = parse_resolved(row.source);
    ASSERT_TRUE(parsed.module.has_value());
    auto runs =
        dce::shake_to_fixed_point(NeverSettles(bundle_config(), unresolved_), *parsed.module);
    ASSERT_FALSE(runs.has_value()) << row.source;
    EXPECT_EQ(runs.error().message, row.message);
  }
}

TEST_F(TreeShaker, InputNestedToTheParsersLimitIsShakenOnAPoolThreadsStack) {
  const struct {
    std::string_view name;
    std::string (*make)(size_t);
    std::string_view expected;  // empty: only the runs are checked
  } shapes[] = {
      {"functions",
       [](size_t n) {
         return "export function f() { " + kuv_test::repeat("function g() { ", n) + "let x = 1;" +
                kuv_test::repeat(" }", n) + " }";
       },
       "export function f() {}"},
      {"arrow functions",
       [](size_t n) {
         return "export const f = " + kuv_test::repeat("() => ", n) + "{ let x = 1; };";
       },
       ""},
      {"blocks",
       [](size_t n) {
         return "export function f() { " + kuv_test::repeat("{ ", n) + "let x = 1;" +
                kuv_test::repeat(" }", n) + " }";
       },
       "export function f() {}"},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    kuv_transforms_optimization_test_support::run_nested(
        shape.make, shape.expected,
        [](kuv_ast::Module& module, kuv_common::HygieneMark unresolved) {
          auto runs = dce::shake_to_fixed_point(dce::dce(bundle_config(), unresolved), module);
          ASSERT_TRUE(runs.has_value());
          EXPECT_EQ(*runs, 2u);
        });
  }
}

}  // namespace kuv_transforms_optimization_tree_shaker_test
