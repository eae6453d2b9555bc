// The tree shaker's usage analysis on parsed modules: each case parses a
// module, resolves it as the bundle loader does, analyzes it and reads the
// counters of bindings by their text (the cases never declare one text
// twice). Then the numbering of bindings, the usage graph and the roots,
// and a counter that the cycle discount drives below zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kuv_common/hygiene.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"
#include "kuv_transforms_optimization/simplify/dce.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_visit/visit.hpp"
#include "parsed_source.hpp"

namespace kuv_transforms_optimization_dce_usage_test {

namespace dce = kuv_transforms_optimization::simplify::dce;
using dce::VarInfo;

// The key of the one binding written `name`, if any was counted or numbered.
std::optional<kuv_ast::IdentKey> key_of(const dce::Data& data, std::string_view name) {
  std::optional<kuv_ast::IdentKey> found;
  auto consider = [&](const kuv_ast::IdentKey& key) {
    if (key.sym.view() != name) return;
    if (found && !(*found == key)) ADD_FAILURE() << "two bindings are written " << name;
    found = key;
  };
  for (const kuv_ast::IdentKey& key : data.node_keys()) consider(key);
  for (const auto& [key, info] : data.all_counts()) consider(key);
  return found;
}

VarInfo counts_of(const dce::Data& data, std::string_view name) {
  std::optional<kuv_ast::IdentKey> key = key_of(data, name);
  return key ? data.info(*key) : VarInfo{};
}

std::vector<std::string> texts(std::span<const kuv_ast::IdentKey> keys) {
  std::vector<std::string> out;
  for (const kuv_ast::IdentKey& key : keys) out.push_back(key.sym.str());
  return out;
}

class DceUsage : public testing::Test {
 protected:
  // Parses and resolves `source`, then analyzes it; with `discount` off the
  // cycle discount is left out.
  dce::Data analyze(std::string_view source, bool jsx = false, bool discount = true) {
    kuv_test::Parsed parsed = kuv_test::parse_source(source, jsx);
    if (!parsed.module) {
      ADD_FAILURE() << "does not parse: " << source;
      return dce::Data();
    }
    const auto unresolved = kuv_common::HygieneMark::fresh();
    const auto top_level = kuv_common::HygieneMark::fresh();
    kuv_transforms_base::resolver::resolver(unresolved, top_level, false)
        .visit_mut_module(*parsed.module);
    if (discount) return dce::analyze(*parsed.module);
    dce::Data data;
    dce::Analyzer analyzer(data);
    for (const kuv_ast::ModuleItem& item : parsed.module->body) analyzer.visit_module_item(item);
    return data;
  }

  kuv_common::HygieneGlobals globals_;
  kuv_common::HygieneScope scope_{globals_};
};

struct Counted {
  std::string_view name;
  uint32_t reads;
  uint32_t writes;
};

struct CountCase {
  std::string_view what;
  std::string_view source;
  std::vector<Counted> expected;
  bool jsx = false;
};

TEST_F(DceUsage, CountsReadsAndWritesOfEachBinding) {
  const std::vector<CountCase> cases = {
      {"a pair calling only each other is discounted to nothing",
       "function a() { b(); } function b() { a(); }",
       {{"a", 0, 0}, {"b", 0, 0}}},
      {"a top-level call of one of the pair blocks the discount",
       "function a() { b(); } function b() { a(); } a();",
       {{"a", 2, 0}, {"b", 1, 0}}},
      {"an unused third caller blocks it too",
       "function a() { b(); } function b() { a(); } function c() { a(); }",
       {{"a", 2, 0}, {"b", 1, 0}, {"c", 0, 0}}},
      {"a function's references to itself are not counted",
       "function f() { f(); f = 1; }",
       {{"f", 0, 0}}},
      {"a class's references to itself are not counted",
       "class C { m() { new C(); } }",
       {{"C", 0, 0}}},
      {"a declarator does not extend the path", "var a = function () { a(); };", {{"a", 1, 0}}},
      {"a single-name type reference is a read",
       "let x: Foo; let y: Bar<Baz>;",
       {{"Foo", 1, 0}, {"Bar", 1, 0}, {"Baz", 1, 0}, {"x", 0, 0}}},
      {"a qualified name reads nothing, a type query its value",
       "let x = 1; let y: NS.Foo; let z: typeof x; let w: typeof NS.v;",
       {{"NS", 0, 0}, {"x", 1, 0}}},
      {"a compound assignment reads and writes", "let x = 0; x += 1;", {{"x", 1, 1}}},
      {"a logical assignment reads and writes",
       "let x = 0; x ?"
       "?= 1;",
       {{"x", 1, 1}}},
      {"a plain assignment writes", "let x = 0; x = 1;", {{"x", 0, 1}}},
      {"a member assignment reads the object", "let o = {}; o.p = 1;", {{"o", 1, 0}}},
      {"a shorthand pattern property writes, in a declaration too",
       "const { a } = o; const [b] = o;",
       {{"a", 0, 1}, {"b", 0, 0}, {"o", 2, 0}}},
      {"a shorthand default is read before the write",
       "let d = 1; const { a = d } = o;",
       {{"a", 0, 1}, {"d", 1, 0}}},
      {"assignment patterns write their names",
       "let a, b; [a, { b }] = o;",
       {{"a", 0, 1}, {"b", 0, 1}}},
      {"parameters are written",
       "function f(p, { q }, ...r) {} const g = (s = 1) => s;",
       {{"p", 0, 1}, {"q", 0, 1}, {"r", 0, 1}, {"s", 1, 1}}},
      {"catch and for-in heads that are no declaration write",
       "let k; try {} catch (e) {} for (k in o) {} for (const v of o) {}",
       {{"e", 0, 1}, {"k", 0, 1}, {"v", 0, 0}}},
      {"function type parameters in annotations are written",
       "let f: (a: number, [b]: number[]) => void;",
       {{"a", 0, 1}, {"b", 0, 1}, {"f", 0, 0}}},
      {"a shorthand property of an object literal reads",
       "let x = 1; use({ x });",
       {{"x", 1, 0}, {"use", 1, 0}}},
      {"export lists read their original names",
       "let x = 1, y = 2; export { x, y as z };",
       {{"x", 1, 0}, {"y", 1, 0}}},
      {"exported declarations read every declared name",
       "export function f() {} export class C {} export const a = 1, { b } = o;",
       {{"f", 1, 0}, {"C", 1, 0}, {"a", 1, 0}, {"b", 1, 1}}},
      {"a default-exported identifier is read", "let x = 1; export default x;", {{"x", 1, 0}}},
      {"heritage expressions are read",
       "class B {} interface K {} class A extends B implements I {} interface J extends K {}",
       {{"B", 1, 0}, {"I", 1, 0}, {"K", 1, 0}, {"A", 0, 0}}},
      {"a decorated class is read once by its declaration",
       "@dec class C {}",
       {{"C", 1, 0}, {"dec", 1, 0}}},
      {"a decorated named class expression reads its own name",
       "use(@dec class C {});",
       {{"C", 1, 0}}},
      {"a direct eval reads every binding declared inside each enclosing function",
       "let t = 1; function f(p) { let q; function g(r) { eval(\"s\"); } }",
       {{"t", 0, 0},
        {"p", 1, 1},
        {"q", 1, 0},
        {"g", 1, 0},
        {"r", 2, 1},
        {"eval", 1, 0},
        {"f", 0, 0}}},
      {"arguments in an arrow reads the enclosing function's parameters",
       "function f(a, b) { const g = (c) => arguments; }",
       {{"a", 1, 1}, {"b", 1, 1}, {"c", 0, 1}, {"arguments", 1, 0}}},
      {"a function stops arguments from reaching further out",
       "function f(a) { function g(b) { arguments; } }",
       {{"a", 0, 1}, {"b", 1, 1}}},
      {"JSX names read their root identifier",
       "const A = 1, B = {}; use(<A />, <B.C.D />);",
       {{"A", 1, 0}, {"B", 1, 0}},
       true},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + std::string(c.source));
    const dce::Data data = analyze(c.source, c.jsx);
    for (const Counted& want : c.expected) {
      const VarInfo got = counts_of(data, want.name);
      EXPECT_EQ(got.usage_count, want.reads) << "reads of " << want.name;
      EXPECT_EQ(got.assign_count, want.writes) << "writes of " << want.name;
    }
  }
}

TEST_F(DceUsage, NumbersBindingsInOrderOfFirstAppearance) {
  // Inside `a`, the path's component is numbered before the key it reaches.
  const dce::Data data =
      analyze("function a() { b(); c(); } function b() { c(); } d(); b();", false,
              /*discount=*/false);
  EXPECT_EQ(texts(data.node_keys()), (std::vector<std::string>{"a", "b", "c", "d"}));

  auto id = [&](std::string_view name) { return *data.find_node(*key_of(data, name)); };
  std::vector<std::string> roots;
  for (const kuv_ast::IdentKey& key : data.node_keys()) {
    if (data.is_root(key)) roots.push_back(key.sym.str());
  }
  EXPECT_EQ(roots, (std::vector<std::string>{"b", "d"}));

  const struct {
    std::string_view from, to;
    std::optional<VarInfo> weight;
  } edges[] = {
      {"a", "b", VarInfo{1, 0}}, {"a", "c", VarInfo{1, 0}}, {"b", "c", VarInfo{1, 0}},
      {"b", "a", std::nullopt},  {"d", "a", std::nullopt},
  };
  for (const auto& e : edges) {
    SCOPED_TRACE(std::string(e.from) + " -> " + std::string(e.to));
    const VarInfo* weight = data.usage_graph.edge_weight(id(e.from), id(e.to));
    ASSERT_EQ(weight != nullptr, e.weight.has_value());
    if (weight != nullptr) {
      EXPECT_EQ(*weight, *e.weight);
    }
  }
  EXPECT_EQ(data.usage_graph.neighbors(id("c"), kuv_common::Direction::Incoming),
            (std::vector<uint32_t>{id("a"), id("b")}));
}

TEST_F(DceUsage, EdgesCountReadsAndWritesSeparately) {
  const dce::Data data = analyze("let x = 0; function f() { x; x = 1; x += 2; }", false, false);
  const uint32_t f = *data.find_node(*key_of(data, "f"));
  const uint32_t x = *data.find_node(*key_of(data, "x"));
  const VarInfo* weight = data.usage_graph.edge_weight(f, x);
  ASSERT_NE(weight, nullptr);
  EXPECT_EQ(*weight, (VarInfo{2, 2}));
  EXPECT_EQ(counts_of(data, "x"), (VarInfo{2, 2}));
}

TEST_F(DceUsage, TheDiscountCanDriveACounterBelowZero) {
  // `B` is declared in `A`'s static block, which is not a scope of its own:
  // while `x` is called both are on the path, so the pair's edges into `x`
  // add up to two against the one call counted. The counter wraps and `x`
  // stays used.
  const std::string_view source =
      "class A { static { class B { static { x(); } } B; } } function x() { new A(); }";
  const dce::Data before = analyze(source, false, /*discount=*/false);
  EXPECT_EQ(counts_of(before, "x"), (VarInfo{1, 0}));
  const dce::Data after = analyze(source);
  EXPECT_EQ(counts_of(after, "x").usage_count, std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(counts_of(after, "A"), (VarInfo{0, 0}));
  EXPECT_EQ(counts_of(after, "B"), (VarInfo{0, 0}));
}

// `n` functions named `prefix0` .. each calling the next, the last the
// first: one group of `n` bindings that only use each other. Member 1 also
// calls `extra` when one is given.
std::string ring(std::string_view prefix, size_t n, std::string_view extra = {}) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += "function " + std::string(prefix) + std::to_string(i) + "() { " +
           std::string(prefix) + std::to_string((i + 1) % n) + "(); ";
    if (i == 1 && !extra.empty()) out += std::string(extra) + "(); ";
    out += "}\n";
  }
  return out;
}

// Groups far larger than the tables' first size, so that they grow while
// the module is analyzed and the search for groups goes deep.
TEST_F(DceUsage, DiscountsLargeGroupsAsWholes) {
  constexpr size_t kSize = 400;
  const std::string middle = "a" + std::to_string(kSize / 2);
  const std::string last = "a" + std::to_string(kSize - 1);
  const struct {
    std::string what;
    std::string source;
    size_t nodes;
    // The reads left to the first, a middle and the last member of ring
    // `a`, and to the first of ring `b` when there is one.
    uint32_t a_first, a_middle, a_last;
    std::optional<uint32_t> b_first;
  } cases[] = {
      {"nothing reaches the ring", ring("a", kSize), kSize, 0, 0, 0, std::nullopt},
      {"a top-level call keeps the whole ring", ring("a", kSize) + "a0();", kSize, 2, 1, 1,
       std::nullopt},
      {"a ring calling into another frees only itself",
       ring("a", kSize) + ring("b", kSize, "a0"), 2 * kSize, 2, 1, 1, 0},
      {"a ring called from another is kept by it",
       ring("a", kSize, "b0") + ring("b", kSize), 2 * kSize, 0, 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const dce::Data data = analyze(c.source);
    EXPECT_EQ(data.node_keys().size(), c.nodes);
    EXPECT_EQ(counts_of(data, "a0").usage_count, c.a_first);
    EXPECT_EQ(counts_of(data, middle).usage_count, c.a_middle);
    EXPECT_EQ(counts_of(data, last).usage_count, c.a_last);
    if (c.b_first) {
      EXPECT_EQ(counts_of(data, "b0").usage_count, *c.b_first);
    }
  }
}

TEST_F(DceUsage, WithAstPathAndWithScopeRestoreWhatTheyChange) {
  dce::Data data;
  dce::Analyzer analyzer(data);
  const kuv_ast::IdentKey f(kuv_common::InternedStr("f"), kuv_common::HygieneContext::empty());
  const kuv_ast::IdentKey g(kuv_common::InternedStr("g"), kuv_common::HygieneContext::empty());
  const kuv_ast::IdentKey y(kuv_common::InternedStr("y"), kuv_common::HygieneContext::empty());
  analyzer.with_ast_path({f, g}, [&] {
    EXPECT_EQ(analyzer.scope.decl_path.size(), 2u);
    // An inner scope with an empty path hands references to the nearest
    // scope with one: both components get an edge.
    analyzer.with_scope(dce::ScopeKind::Arrow, nullptr, nullptr, [&] {
      EXPECT_TRUE(analyzer.scope.decl_path.empty());
      EXPECT_NE(analyzer.scope.parent, nullptr);
      analyzer.add(y, false);
    });
  });
  EXPECT_TRUE(analyzer.scope.decl_path.empty());
  EXPECT_EQ(analyzer.scope.parent, nullptr);
  EXPECT_TRUE(data.usage_graph.contains_edge(*data.find_node(f), *data.find_node(y)));
  EXPECT_TRUE(data.usage_graph.contains_edge(*data.find_node(g), *data.find_node(y)));
  EXPECT_FALSE(data.is_root(y));
  analyzer.add(y, true);
  EXPECT_TRUE(data.is_root(y));
  EXPECT_EQ(data.info(y), (VarInfo{1, 1}));
}

// Reading the tables after an analysis: every counter, the ids in order,
// the roots by id and every edge with its weight.
std::string tables_of(const dce::Data& data) {
  std::vector<std::string> lines;
  for (const auto& [key, info] : data.all_counts()) {
    lines.push_back("count " + key.sym.str() + " " + std::to_string(info.usage_count) + "/" +
                    std::to_string(info.assign_count));
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  out += "ids";
  for (const kuv_ast::IdentKey& key : data.node_keys()) out += " " + key.sym.str();
  out += "\nroots";
  for (uint32_t id : data.root_ids()) out += " " + std::to_string(id);
  out += "\nedges";
  for (uint32_t from = 0; from < data.node_keys().size(); ++from) {
    for (uint32_t to : data.usage_graph.neighbors(from, kuv_common::Direction::Outgoing)) {
      const VarInfo* weight = data.usage_graph.edge_weight(from, to);
      out += " " + std::to_string(from) + ">" + std::to_string(to) + ":" +
             std::to_string(weight->usage_count) + "/" + std::to_string(weight->assign_count);
    }
  }
  return out;
}

// The shaker analyzes into the tables of its previous run: what an earlier
// analysis left in them must not show in the next one, whichever module was
// larger.
TEST_F(DceUsage, AnalyzingIntoUsedTablesGivesWhatFreshTablesGive) {
  const struct {
    std::string earlier, module;
  } cases[] = {
      {ring("big", 300) + "big7();", ring("small", 3)},
      {ring("small", 3), ring("big", 300) + "big7();"},
      {"function a() { b(); } function b() { a(); } let c = 1; c = 2; c;",
       "function x() { y(); } function y() {} x();"},
      {"let q = 1; q = 2; q;", "function a() { b(); } function b() { a(); } class C { m() { d(); } } function d() {}"},
      {"function a() { b(); } function b() {} a();", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    auto resolved = [](std::string_view source) {
      kuv_test::Parsed parsed = kuv_test::parse_source(source, false);
      EXPECT_TRUE(parsed.module.has_value()) << source;
      kuv_transforms_base::resolver::resolver(kuv_common::HygieneMark::fresh(),
                                              kuv_common::HygieneMark::fresh(), false)
          .visit_mut_module(*parsed.module);
      return parsed;
    };
    kuv_test::Parsed earlier = resolved(c.earlier);
    kuv_test::Parsed module = resolved(c.module);
    ASSERT_TRUE(earlier.module && module.module);
    dce::Data reused = dce::analyze(*earlier.module);
    ASSERT_FALSE(reused.node_keys().empty());
    dce::analyze_into(*module.module, reused);
    EXPECT_EQ(tables_of(reused), tables_of(dce::analyze(*module.module)));
  }
}

// Collected into the flat set, a module's declared names are those the
// binding collector gathers into its default hash set.
TEST_F(DceUsage, DeclaredNamesCollectIntoTheFlatSetAsIntoAHashSet) {
  const std::string_view sources[] = {
      "",
      "let a = 1; { let a = 2; a; } function f(a, [b, ...c], {d, e: g = 1}) { var h; }",
      "import x, { y as z } from 'm'; class K { set s(v) {} constructor(p) {} } const q = (r) => r;",
      "try { t(); } catch (err) { let inner; } for (let i = 0; i < 2; i++) { const j = i; }",
  };
  for (std::string_view source : sources) {
    SCOPED_TRACE(source);
    kuv_test::Parsed parsed = kuv_test::parse_source(source, false);
    ASSERT_TRUE(parsed.module.has_value());
    kuv_transforms_base::resolver::resolver(kuv_common::HygieneMark::fresh(),
                                            kuv_common::HygieneMark::fresh(), false)
        .visit_mut_module(*parsed.module);
    kuv_utils::BindingCollector<kuv_ast::IdentKey> hashed;
    kuv_utils::BindingCollector<kuv_ast::IdentKey, dce::KeySet> flat;
    kuv_visit::visit_with(*parsed.module, hashed);
    kuv_visit::visit_with(*parsed.module, flat);
    EXPECT_EQ(flat.found.size(), hashed.found.size());
    for (const kuv_ast::IdentKey& k : hashed.found) EXPECT_TRUE(flat.found.contains(k)) << k.sym.view();
    // The source's texts in other contexts were never declared.
    for (const kuv_ast::IdentKey& k : hashed.found) {
      const kuv_ast::IdentKey other{k.sym, kuv_common::HygieneContext::empty()};
      EXPECT_EQ(flat.found.contains(other), hashed.found.contains(other)) << k.sym.view();
    }
  }
}

}  // namespace kuv_transforms_optimization_dce_usage_test
