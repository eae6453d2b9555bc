// The rename analysis and name choice over resolved modules, with a renamer
// that numbers names (`a`, `a1`, `a2`, ...), and the identifier and eval
// collectors that feed them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "kuv_transforms_base/hygiene.hpp"
#include "kuv_transforms_base/rename/analyzer/analyzer.hpp"
#include "kuv_transforms_base/rename/collector.hpp"
#include "kuv_transforms_base/rename/eval.hpp"
#include "resolve_util.hpp"

namespace kuv_transforms_base_test {
namespace {

using kuv_common::InternedStr;
using kuv_transforms_base::rename::analyzer::Analyzer;
using kuv_transforms_base::rename::analyzer::Scope;
using kuv_transforms_base::rename::analyzer::ScopeKind;
using kuv_transforms_base::rename::analyzer::scope::RenameMap;

struct NumberingRenamer {
  InternedStr new_name_for(const kuv_ast::IdentKey& id, size_t& counter) {
    size_t n = counter++;
    return n == 0 ? id.sym : InternedStr(id.sym.str() + std::to_string(n));
  }
};

bool contains_eval(const kuv_ast::Module& m) {
  kuv_transforms_base::rename::eval::EvalFinder finder;
  kuv_visit::visit_with(m, finder);
  return finder.found;
}

// The renames the name choice makes, as "old->new" for every identifier
// whose name changes, sorted.
std::vector<std::string> renames(Resolved& r, const std::set<std::string>& avoid = {},
                                 bool hygiene_config = false) {
  HygieneMark top = hygiene_config ? HygieneMark::root() : r.top_level_mark();
  Analyzer a(contains_eval(r.module()), top, false);
  a.visit_module(r.module());
  Scope root = std::move(a.scope);
  root.prepare_renaming();
  NumberingRenamer renamer;
  RenameMap map;
  std::unordered_set<InternedStr> avoid_names;
  for (const auto& n : avoid) avoid_names.insert(InternedStr(n));
  root.rename_in_normal_mode(renamer, map, avoid_names);
  std::vector<std::string> out;
  for (const auto& [id, name] : map) {
    if (id.sym != name) out.push_back(id.sym.str() + "->" + name.str());
  }
  std::sort(out.begin(), out.end());
  return out;
}

using Renames = std::vector<std::string>;

TEST(RenameAnalysis, OnlyCollidingBindingsAreRenamed) {
  struct Case {
    const char* source;
    Renames expected;
  };
  const Case cases[] = {
      // The default value refers to the outer `a` from inside f's scope,
      // where the inner `a` is declared.
      {"let a = 1; function f(x: number = a): void { var a = 2; }", {"a->a1"}},
      {"let a = 1; function f(): void { var a = 2; }", {}},
      {"let a = 1; function f(): void { { let a = 2; } }", {}},
      // A rest parameter makes the function's own name count as used inside.
      {"function f(...rest): void { let f = 1; }", {"f->f1"}},
      {"function f(x): void { let f = 1; }", {}},
      {"{ let x = 1; } { let x = 2; }", {}},
      // A private method's parameter is declared in the enclosing function
      // scope: here the module's.
      {"let p = 1; class K { #m(p): void { p; } }", {"p->p1"}},
      // Three bindings of one name in one scope's reach.
      {"let a = 1; function f(x: number = a, y: number = g()): void { var a = 2; function g(): "
       "number { var a = 3; return x + a; } }",
       {"a->a1"}},
      {"let e = 1; try {} catch (e) { e; }", {}},
      // The outer `a` is used only in g, numbered after f and h; f's `a`
      // keeps the text and is used in h, numbered before g: h's own `a`
      // must still see it there.
      {"let a = 1; function f(): void { let a = 2; function h(x: number = a): void { var a = 3; } "
       "} function g(): void { a; }",
       {"a->a1"}},
  };
  for (const Case& c : cases) {
    Resolved r(c.source);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(renames(r), c.expected) << c.source;
  }
}

// The renames of the module-level flow: a census first, then an analysis
// that records only the names whose family may change. `tree` receives the
// filtered scope tree.
Renames filtered_renames(Resolved& r, Scope& tree) {
  kuv_transforms_base::rename::analyzer::NameCensus census;
  {
    Analyzer counter(contains_eval(r.module()), r.top_level_mark(), false);
    counter.census = &census;
    counter.visit_module(r.module());
    EXPECT_TRUE(counter.scope.children.empty()) << "a census builds no scopes";
    EXPECT_TRUE(counter.scope.all_ids.empty());
  }
  const std::unordered_set<InternedStr> live =
      kuv_transforms_base::rename::analyzer::names_that_may_change(census, {});
  Analyzer a(contains_eval(r.module()), r.top_level_mark(), false);
  a.names = &live;
  a.visit_module(r.module());
  tree = std::move(a.scope);
  tree.prepare_renaming();
  NumberingRenamer renamer;
  RenameMap map;
  tree.rename_in_normal_mode(renamer, map, {});
  Renames out;
  for (const auto& [id, name] : map) {
    if (id.sym != name) out.push_back(id.sym.str() + "->" + name.str());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Whether some scope below `s` records nothing and holds no scope.
bool keeps_an_empty_scope(const Scope& s) {
  for (const Scope& child : s.children) {
    if (child.all_ids.empty() && child.children.empty()) return true;
    if (keeps_an_empty_scope(child)) return true;
  }
  return false;
}

TEST(RenameAnalysis, FilteredAnalysisKeepsOnlyScopesThatRecordAndRenamesAlike) {
  const char* sources[] = {
      "let a = 1; function f(x: number = a): void { var a = 2; }",
      "{ let x = 1; } { let x = 2; }",
      "let p = 1; class K { #m(p): void { p; } }",
      // Scopes that hold no live name, beside and around those that do.
      "function g(): void { { } for (let i = 0; i < 2; i++) { let j = i; } { let a = 1; a; } } "
      "let a = 2; const h = () => { try { } catch (e) { } return a; };",
      "let a = 1, a1 = 2; function f(x: number = a + a1): void { { var a = 3; } { } }",
      "class C { m(): void { { let b = 1; } } n(): void { let b = 2; { } } }",
  };
  for (const char* source : sources) {
    Resolved r(source);
    ASSERT_TRUE(r.ok()) << source;
    Scope tree;
    EXPECT_EQ(filtered_renames(r, tree), renames(r)) << source;
    EXPECT_FALSE(keeps_an_empty_scope(tree)) << source;
  }
}

TEST(RenameAnalysis, InnerBindingsNumberedPastTakenNames) {
  // The outer `a` and `a1` are both used where the inner `a` lives.
  Resolved r("let a = 1, a1 = 2; function f(x: number = a + a1): void { var a = 3; }");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(renames(r), (Renames{"a->a2"}));
}

TEST(RenameAnalysis, AvoidedNamesAreNeverGiven) {
  Resolved r("let a = 1; let b = a;");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(renames(r, {"a"}), (Renames{"a->a1"}));
  EXPECT_EQ(renames(r, {"a", "a1", "b"}), (Renames{"a->a2", "b->b1"}));
}

TEST(RenameAnalysis, EvalUnderHygieneConfigurationQueuesNothing) {
  const char* source = "let a = 1; function f(x: number = a): void { var a = 2; } eval(\"a\");";
  Resolved r(source);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(renames(r, {}, /*hygiene_config=*/true), Renames{});
  // The same collision without eval is renamed.
  Resolved plain("let a = 1; function f(x: number = a): void { var a = 2; }");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(renames(plain, {}, true), (Renames{"a->a1"}));
}

std::vector<std::string> names_of(const std::vector<kuv_ast::IdentKey>& ids) {
  std::vector<std::string> out;
  for (const auto& id : ids) out.push_back(id.sym.str());
  return out;
}

bool holds_name(const Scope& s, std::string_view name) {
  return std::any_of(s.all_ids.begin(), s.all_ids.end(),
                     [&](const kuv_ast::IdentKey& id) { return id.sym == name; });
}

// In a prepared tree: whether an identifier of that name is declared or used
// in `s` or below, as the scope answers it, checked against the scopes
// themselves.
bool reaches_name(const Scope& s, std::string_view name) {
  std::vector<kuv_ast::IdentKey> found;
  std::function<void(const Scope&)> gather = [&](const Scope& scope) {
    for (const auto& id : scope.all_ids) {
      if (id.sym == name) found.push_back(id);
    }
    for (const Scope& child : scope.children) gather(child);
  };
  gather(s);
  for (const auto& id : found) EXPECT_TRUE(s.reaches(id)) << name;
  return !found.empty();
}

TEST(RenameAnalysis, VarInNestedBlocksIsQueuedInTheFunctionWhenTheOuterBlockCloses) {
  Resolved r("function f(): void { var y; { { var x; } } var z; }");
  ASSERT_TRUE(r.ok());
  Analyzer a(false, r.top_level_mark(), false);
  a.visit_module(r.module());
  ASSERT_EQ(a.scope.children.size(), 1u);
  const Scope& f = a.scope.children[0];
  EXPECT_EQ(f.kind, ScopeKind::Function);
  EXPECT_EQ(names_of(f.rename_queue), (std::vector<std::string>{"y", "x", "z"}));
  ASSERT_EQ(f.children.size(), 1u);
  const Scope& outer = f.children[0];
  ASSERT_EQ(outer.children.size(), 1u);
  const Scope& inner = outer.children[0];
  EXPECT_EQ(outer.kind, ScopeKind::Block);
  EXPECT_TRUE(outer.rename_queue.empty());
  EXPECT_TRUE(inner.rename_queue.empty());
  EXPECT_TRUE(holds_name(outer, "x"));
  EXPECT_TRUE(holds_name(inner, "x"));
  EXPECT_TRUE(holds_name(f, "x"));
  EXPECT_EQ(names_of(a.scope.rename_queue), (std::vector<std::string>{"f"}));

  Scope root = std::move(a.scope);
  root.prepare_renaming();
  EXPECT_TRUE(reaches_name(root, "x"));
  EXPECT_TRUE(reaches_name(root.children[0], "x"));
  EXPECT_FALSE(reaches_name(root.children[0], "f")) << "f lives above";
}

TEST(RenameAnalysis, CatchBodyDeclarationsQueueBeforeTheParameter) {
  Resolved r("try {} catch (e) { let d = 1; }");
  ASSERT_TRUE(r.ok());
  Analyzer a(false, r.top_level_mark(), false);
  a.visit_module(r.module());
  // try block, then the catch clause's scope
  ASSERT_EQ(a.scope.children.size(), 2u);
  EXPECT_EQ(names_of(a.scope.children[1].rename_queue), (std::vector<std::string>{"d", "e"}));
}

TEST(RenameAnalysis, ArgumentsIsNeverRecorded) {
  Resolved r("function f(): any { return arguments; }");
  ASSERT_TRUE(r.ok());
  Analyzer a(false, r.top_level_mark(), false);
  a.visit_module(r.module());
  Scope root = std::move(a.scope);
  root.prepare_renaming();
  EXPECT_FALSE(reaches_name(root, "arguments"));
  EXPECT_TRUE(reaches_name(root, "f"));
}

TEST(RenameAnalysis, CanRenameLooksOnlyAtTheScopesReach) {
  kuv_common::HygieneGlobals globals;
  kuv_common::HygieneScope guard(globals);
  auto ctx = [](HygieneMark m) { return HygieneContext::empty().apply_mark(m); };
  kuv_ast::IdentKey x(InternedStr("x"), ctx(HygieneMark::fresh()));
  kuv_ast::IdentKey other(InternedStr("y"), ctx(HygieneMark::fresh()));
  kuv_ast::IdentKey far(InternedStr("y"), ctx(HygieneMark::fresh()));
  kuv_ast::IdentKey kept(InternedStr("n"), ctx(HygieneMark::fresh()));
  kuv_ast::IdentKey near(InternedStr("n"), ctx(HygieneMark::fresh()));
  // root { s { x, near, inner { other } }, apart { kept, far } }
  Scope root;
  Scope s(ScopeKind::Block);
  s.all_ids = {x, near};
  Scope inner(ScopeKind::Block);
  inner.all_ids = {other};
  s.children.push_back(std::move(inner));
  Scope apart(ScopeKind::Block);
  apart.all_ids = {kept, far};
  root.children.push_back(std::move(s));
  root.children.push_back(std::move(apart));
  root.prepare_renaming();
  const Scope& scope = root.children[0];
  auto& reach = root.tree_reach();

  EXPECT_TRUE(scope.can_rename(x, InternedStr("n")));
  reach.give(InternedStr("n"), x);
  EXPECT_TRUE(scope.can_rename(near, InternedStr("x")));  // x holds `n`, not `x`
  // Held by an identifier recorded only elsewhere: no clash here.
  reach.give(InternedStr("m"), far);
  EXPECT_TRUE(scope.can_rename(x, InternedStr("m")));
  EXPECT_FALSE(root.can_rename(x, InternedStr("m")));
  // Held by one recorded in a scope below: a clash.
  reach.give(InternedStr("y"), other);
  EXPECT_FALSE(scope.can_rename(near, InternedStr("y")));
  reach.give(InternedStr("n"), kept);
  EXPECT_FALSE(scope.can_rename(near, InternedStr("n"))) << "x holds n here";
  EXPECT_TRUE(root.children[1].can_rename(far, InternedStr("x")));
}

// The hygiene renamer's candidates follow the text alone, so its searches in
// one scope resume where the last search for the same text ended; the
// numbering renamer offers the same candidates but searches each from the
// start. Both must choose the same names. Each row declares texts in the
// root, in its first child (where a root binding of the first text is used
// too) and in that child's child, with some candidates avoided.
TEST(RenameAnalysis, ResumedSearchesChooseWhatSearchesFromTheStartChoose) {
  const struct {
    std::vector<std::string> root, child, grandchild;
    std::set<std::string> avoid;
  } rows[] = {
      {{"a", "a", "a", "a", "a"}, {}, {}, {}},
      {{"a", "a", "a", "a", "a", "a"}, {}, {}, {"a", "a2", "a4"}},
      {{"a", "b", "a", "b", "a", "b", "a"}, {}, {}, {"b1", "a3"}},
      {{"a", "a"}, {"a", "a", "a"}, {"a", "a"}, {"a1"}},
      {{"a", "a", "a"}, {"a1", "a", "a2", "a"}, {"a", "a3", "a"}, {}},
      {{"x"}, {"x", "x", "x", "x"}, {"x", "x", "x"}, {"x2"}},
  };
  kuv_common::HygieneGlobals globals;
  kuv_common::HygieneScope guard(globals);
  for (const auto& row : rows) {
    // Every declaration its own binding: one fresh context each.
    std::vector<std::vector<kuv_ast::IdentKey>> levels;
    for (const auto* texts : {&row.root, &row.child, &row.grandchild}) {
      auto& ids = levels.emplace_back();
      for (const std::string& text : *texts) {
        ids.emplace_back(InternedStr(text),
                         HygieneContext::empty().apply_mark(HygieneMark::fresh()));
      }
    }
    auto tree = [&] {
      Scope root;
      Scope child(ScopeKind::Block);
      Scope grandchild(ScopeKind::Block);
      for (const auto& id : levels[0]) root.add_decl(id, false, HygieneMark::root());
      for (const auto& id : levels[1]) child.add_decl(id, false, HygieneMark::root());
      for (const auto& id : levels[2]) grandchild.add_decl(id, false, HygieneMark::root());
      if (!levels[0].empty()) child.all_ids.push_back(levels[0][0]);
      child.children.push_back(std::move(grandchild));
      root.children.push_back(std::move(child));
      root.prepare_renaming();
      return root;
    };
    std::unordered_set<InternedStr> avoid;
    for (const std::string& n : row.avoid) avoid.insert(InternedStr(n));
    Scope resumed = tree();
    Scope restarted = tree();
    kuv_transforms_base::hygiene::HygieneRenamer hygiene_renamer;
    NumberingRenamer numbering;
    RenameMap by_resuming, by_restarting;
    resumed.rename_in_normal_mode(hygiene_renamer, by_resuming, avoid);
    restarted.rename_in_normal_mode(numbering, by_restarting, avoid);
    for (const auto& ids : levels) {
      for (const auto& id : ids) {
        ASSERT_TRUE(by_resuming.contains(id) && by_restarting.contains(id));
        EXPECT_EQ(by_resuming.at(id).str(), by_restarting.at(id).str())
            << "declared as " << id.sym.str() << " in row starting " << row.root.front();
      }
    }
  }
}

TEST(RenameAnalysis, EvalIsQueuedButKeepsItsNameArgumentsIsNotQueued) {
  kuv_common::HygieneGlobals globals;
  kuv_common::HygieneScope guard(globals);
  auto ctxt = HygieneContext::empty().apply_mark(HygieneMark::fresh());
  kuv_ast::IdentKey eval(InternedStr("eval"), ctxt);
  kuv_ast::IdentKey arguments(InternedStr("arguments"), ctxt);
  kuv_ast::IdentKey a(InternedStr("a"), ctxt);
  Scope root;
  for (const auto& id : {eval, arguments, a, a}) root.add_decl(id, false, HygieneMark::root());
  // Declared twice, `a` is listed twice; the name choice below still gives
  // it one name, the first free one.
  EXPECT_EQ(names_of(root.rename_queue), (std::vector<std::string>{"eval", "a", "a"}));
  EXPECT_EQ(std::ranges::find(root.all_ids, arguments), root.all_ids.end());
  root.prepare_renaming();
  NumberingRenamer renamer;
  RenameMap map;
  // Even with its own text avoided, `eval` is left alone; `a` moves on.
  root.rename_in_normal_mode(renamer, map, {InternedStr("eval"), InternedStr("a")});
  EXPECT_FALSE(map.contains(eval));
  ASSERT_TRUE(map.contains(a));
  EXPECT_EQ(map.at(a).str(), "a1");
  EXPECT_TRUE(root.rename_queue.empty());
}

std::set<std::string> collected(std::string_view source) {
  Resolved r(source);
  EXPECT_TRUE(r.ok());
  if (!r.ok()) return {};
  kuv_transforms_base::rename::collector::IdCollector c;
  kuv_visit::visit_with(r.module(), c);
  std::set<std::string> out;
  for (const auto& id : c.ids) out.insert(id.sym.str());
  return out;
}

TEST(IdCollector, CollectsIdentifiersWithContextsOutsideKeysAndSpecifiers) {
  EXPECT_EQ(collected("export { a }; o.prop; o[k]; ({ [c]: 1, plain: 2 });"),
            (std::set<std::string>{"o", "k", "c"}));
  // Labels and bindings count; interfaces and type annotations do not.
  EXPECT_EQ(collected("interface I {} let v: I; l: for (;;) break l;"),
            (std::set<std::string>{"v"}));
  EXPECT_EQ(collected("function f(p): void {} class K { m(): void {} }"),
            (std::set<std::string>{"f", "p", "K"}));
}

TEST(IdCollector, DeclaredKeysAreLeftOutWhenGiven) {
  // What is left out is the exact (text, context) pair: the block's own `a`
  // has another context and is still collected.
  Resolved r("let a = b; { let a = c; a; } f(a);");
  ASSERT_TRUE(r.ok());
  kuv_transforms_base::rename::collector::IdCollector all;
  kuv_visit::visit_with(r.module(), all);
  std::vector<kuv_ast::IdentKey> as;
  for (const auto& id : all.ids)
    if (id.sym.str() == "a") as.push_back(id);
  ASSERT_EQ(as.size(), 2u);
  kuv_utils::KeySet declared;
  declared.insert(as[0]);
  kuv_transforms_base::rename::collector::IdCollector rest;
  rest.declared = &declared;
  kuv_visit::visit_with(r.module(), rest);
  EXPECT_EQ(rest.ids.size() + 1, all.ids.size());
  EXPECT_FALSE(rest.ids.contains(as[0]));
  for (const auto& id : all.ids) {
    if (!(id == as[0])) {
      EXPECT_TRUE(rest.ids.contains(id)) << id.sym.str();
    }
  }
}

TEST(IdCollector, EmptyContextsAreNeverCollected) {
  auto m = parse_module("let a = b; function f(p): void {}");
  ASSERT_TRUE(m);
  kuv_transforms_base::rename::collector::IdCollector c;
  kuv_visit::visit_with(*m, c);
  EXPECT_TRUE(c.ids.empty());
}

TEST(EvalFinder, DirectEvalCallsAndWithStatements) {
  struct Case {
    const char* source;
    bool found;
  };
  const Case cases[] = {
      {"eval(code);", true},
      {"eval(eval(code));", true},
      {"x(() => { eval(code); });", true},
      {"f(eval(code));", true},
      {"eval;", false},
      {"obj.eval(code);", false},
      {"(eval)(code);", false},
      {"eval?.(code);", false},
      {"new eval(code);", false},
      {"obj[eval](code);", false},
      {"export { eval } from \"m\";", false},
      {"with (o) {}", true},
  };
  for (const Case& c : cases) {
    auto m = parse_module(c.source, false, /*allow_recovered=*/true);
    ASSERT_TRUE(m) << c.source;
    kuv_transforms_base::rename::eval::EvalFinder finder;
    kuv_visit::visit_with(*m, finder);
    EXPECT_EQ(finder.found, c.found) << c.source;
  }
}

}  // namespace
}  // namespace kuv_transforms_base_test
