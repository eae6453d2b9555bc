// Statement ordering of a group of modules that depend on each other: the
// reachable sets of the dependency graph, and the order `sort_stmts` gives
// item lists written as sources (`/*link*/` marks a declaration the linker
// made, `name$N` a name in context N). Each module's first statement is
// taken up first, then the rest in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kuv_bundler/modules/stmt_graph.hpp"
#include "kuv_bundler/modules/stmt_order.hpp"
#include "linked_source.hpp"
#include "stack_thread.hpp"

namespace kuv_bundler::stmt_sort_suite {

using kuv_common::Direction;
using Node = StmtDepGraph::Node;
using Nodes = std::vector<Node>;

// ---------------------------------------------------------------- graph

struct Edge {
  Node from;
  Node to;
  Required kind = Required::Strong;
};

struct ReachCase {
  const char* name;
  std::vector<Edge> edges;
  std::vector<Nodes> reachable;  // by node, sorted
};

TEST(StmtDepGraph, AddEdgeKeepsTheReachableSetsItPromises) {
  const std::vector<ReachCase> cases = {
      {"a new edge: the source reaches the target", {{0, 1}}, {{1}, {}}},
      {"the source learns everything the target reaches",
       {{1, 2}, {0, 1}},
       {{1, 2}, {2}, {}}},
      {"a node reaching the source learns the target",
       {{0, 1}, {1, 2}},
       {{1, 2}, {2}, {}}},
      // x -> a, then a -> b with b -> c: x gains b but not c.
      {"a node reaching the source learns nothing beyond the target",
       {{2, 3}, {0, 1}, {1, 2}},
       {{1, 2}, {2, 3}, {3}, {}}},
      // x already lists b, so its own new edge to b teaches it nothing.
      {"an edge to a node already reachable changes no set",
       {{2, 3}, {0, 1}, {1, 2}, {0, 2}},
       {{1, 2}, {2, 3}, {3}, {}}},
      {"a self-edge: the node reaches itself", {{0, 0}}, {{0}}},
      // A source never learns itself from its target's walk, and a target
      // is not added to itself.
      {"two nodes on a cycle reach each other but not themselves",
       {{0, 1}, {1, 0}},
       {{1}, {0}}},
      {"closing a ring of three: each member reaches the other two",
       {{0, 1}, {1, 2}, {2, 0}},
       {{1, 2}, {0, 2}, {0, 1}}},
      // 0 -> 1, 2 -> 3, 1 -> 2, 3 -> 0: 0 learnt 2 but not 3 beyond it.
      {"closing a ring late leaves a gap",
       {{0, 1}, {2, 3}, {1, 2}, {3, 0}},
       {{1, 2}, {0, 2, 3}, {0, 3}, {0, 1, 2}}},
  };
  for (const ReachCase& c : cases) {
    StmtDepGraph graph;
    for (Node n = 0; n < c.reachable.size(); ++n) graph.add_node(n);
    for (const Edge& e : c.edges) graph.add_edge(e.from, e.to, e.kind);
    for (Node n = 0; n < c.reachable.size(); ++n) {
      for (Node m = 0; m < c.reachable.size(); ++m) {
        const bool listed = std::ranges::find(c.reachable[n], m) != c.reachable[n].end();
        EXPECT_EQ(graph.reaches(n, m), listed) << c.name << ", " << n << " -> " << m;
      }
    }
  }
}

TEST(StmtDepGraph, EdgesKeepTheLatestKindAndSelfEdgesCountBothWays) {
  StmtDepGraph graph;
  graph.add_edge(0, 1, Required::Strong);
  graph.add_edge(0, 1, Required::Weak);
  graph.add_edge(2, 2, Required::Strong);
  graph.add_edge(2, 0, Required::Weak);
  EXPECT_EQ(graph.edge_weight(0, 1), Required::Weak);
  EXPECT_EQ(graph.edge_weight(2, 0), Required::Weak);
  EXPECT_EQ(graph.edge_weight(2, 2), Required::Strong);
  EXPECT_EQ(graph.edge_weight(1, 0), std::nullopt);
  EXPECT_EQ(graph.neighbors(2, Direction::Outgoing), (Nodes{2, 0}));
  EXPECT_EQ(graph.neighbors(2, Direction::Incoming), (Nodes{2}));
  EXPECT_EQ(graph.neighbors(0, Direction::Incoming), (Nodes{2}));
  EXPECT_TRUE(graph.reaches(0, 1));
  EXPECT_FALSE(graph.reaches(1, 0));
}

TEST(StmtDepGraph, CalcTransitivesWalksBreadthFirstFromTheStart) {
  StmtDepGraph graph;
  for (auto [from, to] : std::vector<std::pair<Node, Node>>{{0, 1}, {1, 3}, {0, 2}, {2, 4}, {4, 0}}) {
    graph.add_edge(from, to, Required::Strong);
  }
  graph.add_node(5);
  EXPECT_EQ(graph.calc_transitives(0, Direction::Outgoing), (Nodes{0, 1, 2, 3, 4}));
  EXPECT_EQ(graph.calc_transitives(3, Direction::Outgoing), (Nodes{3}));
  EXPECT_EQ(graph.calc_transitives(3, Direction::Incoming), (Nodes{3, 1, 0, 4, 2}));
  EXPECT_EQ(graph.calc_transitives(5, Direction::Incoming), (Nodes{5}));
}

// The sets as the graph promises them, learnt edge by edge: on a new edge
// a -> b that a did not know of, a learns b and what b leads to, and what
// leads to a learns b.
class LearntSets {
 public:
  explicit LearntSets(Node nodes) : out_(nodes), in_(nodes), known_(nodes) {}

  void add(Node a, Node b) {
    if (std::ranges::find(out_[a], b) != out_[a].end()) return;
    out_[a].push_back(b);
    in_[b].push_back(a);
    if (known_[a].contains(b)) return;
    known_[a].insert(b);
    for (Node n : walk(b, out_)) {
      if (n != a) known_[a].insert(n);
    }
    for (Node n : walk(a, in_)) {
      if (n != b) known_[n].insert(b);
    }
  }
  bool knows(Node a, Node b) const { return known_[a].contains(b); }

 private:
  static std::set<Node> walk(Node start, const std::vector<Nodes>& lists) {
    std::set<Node> met{start};
    Nodes queue{start};
    while (!queue.empty()) {
      const Node n = queue.back();
      queue.pop_back();
      for (Node next : lists[n]) {
        if (met.insert(next).second) queue.push_back(next);
      }
    }
    return met;
  }

  std::vector<Nodes> out_;
  std::vector<Nodes> in_;
  std::vector<std::set<Node>> known_;
};

// The graph does not keep the sets but answers from the edges and when
// they came: on random graphs (cycles closed early and late, self-edges,
// re-added edges) it answers every pair as the learnt sets do, after every
// edge, the questions asked in an order of their own.
TEST(StmtDepGraph, AnswersEveryPairAsTheLearntSetsDo) {
  struct Shape {
    Node nodes;
    size_t edges;
    int graphs;
  };
  std::mt19937 random(20261217);
  for (const Shape shape :
       {Shape{3, 6, 400}, Shape{6, 14, 400}, Shape{9, 30, 300}, Shape{24, 60, 60}}) {
    for (int g = 0; g < shape.graphs; ++g) {
      StmtDepGraph graph;
      LearntSets model(shape.nodes);
      for (Node n = 0; n < shape.nodes; ++n) graph.add_node(n);
      std::uniform_int_distribution<Node> pick(0, shape.nodes - 1);
      for (size_t e = 0; e < shape.edges; ++e) {
        const Node a = pick(random);
        const Node b = pick(random);
        graph.add_edge(a, b, Required::Strong);
        model.add(a, b);
        for (Node i = 0; i < shape.nodes * shape.nodes; ++i) {
          const Node n = (i * 7 + g) % (shape.nodes * shape.nodes);
          const Node x = n / shape.nodes;
          const Node y = n % shape.nodes;
          ASSERT_EQ(graph.reaches(x, y), model.knows(x, y))
              << shape.nodes << " nodes, graph " << g << ", edge " << e << ": " << x << " -> " << y;
        }
      }
    }
  }
}

// ---------------------------------------------------------------- sort_stmts

class StmtSortTest : public ::testing::Test {
 protected:
  std::vector<std::vector<kuv_ast::ModuleItem>> lists(const std::vector<std::string>& sources) {
    std::vector<std::vector<kuv_ast::ModuleItem>> out;
    for (const std::string& source : sources) out.push_back(sources_.parse(source).body);
    return out;
  }
  kuv_common::Result<std::vector<kuv_ast::ModuleItem>> sort(const std::vector<std::string>& sources,
                                                            std::optional<uint64_t> limit = {}) {
    return sort_stmts(sources_.link(), lists(sources), limit);
  }
  std::string print(std::vector<kuv_ast::ModuleItem> items) {
    return sources_.print(std::move(items));
  }
  std::string print(const std::string& source) { return sources_.print(sources_.parse(source)); }

  test::LinkedSources sources_;
};

struct SortCase {
  const char* name;
  std::vector<std::string> lists;
  std::string expected;  // the statements in the order expected
};

TEST_F(StmtSortTest, OrdersStatementsByWhatTheyNeed) {
  const std::vector<SortCase> cases = {
      {"statements of one module keep their order even when they depend on each other",
       {"use(a); const a = 1;", "other();"},
       "use(a); const a = 1; other();"},
      {"a use moves the declaration, and what precedes it in its module, ahead",
       {"log(b); const a = 1;", "prep(); const b = 2; after();"},
       "prep(); const b = 2; log(b); const a = 1; after();"},
      {"function declarations calling each other do not wait for each other",
       {"function f(): number { return g(); }", "const x = 1; function g(): number { return f(); }"},
       "function f(): number { return g(); } const x = 1; function g(): number { return f(); }"},
      {"any other statement waits, even for a dependency that leads back to it",
       {"const f = () => g();", "const x = 1; function g(): number { return f(); }"},
       "function g(): number { return f(); } const f = () => g(); const x = 1;"},
      {"a class with a super class waits for it",
       {"class B extends A {}", "first(); class A {}"},
       "first(); class A {} class B extends A {}"},
      {"a class with a super class does not wait for what its methods need back",
       {"class B extends C { m(): A { return new A(); } }",
        "first(); class C {} class A { m(): B { return new B(); } }"},
       "first(); class C {} class B extends C { m(): A { return new A(); } } "
       "class A { m(): B { return new B(); } }"},
      {"a class without a super class waits for nothing that leads back",
       {"class B { m(): A { return new A(); } }", "first(); class A { m(): B { return new B(); } }"},
       "class B { m(): A { return new A(); } } first(); class A { m(): B { return new B(); } }"},
      // A declaration runs nothing where it stands: what it names in a
      // module that runs later is not brought forward with that module's
      // effects.
      {"a class without a super class does not bring a later module forward",
       {"class B { m(): A { return new A(); } }", "first(); class A {}"},
       "class B { m(): A { return new A(); } } first(); class A {}"},
      {"a call filling a var declared empty declares it",
       {"log(E.A);", "var E; (function (E$1) { E$1.A = 1; })(E || (E = {}));"},
       "var E; (function (E$1) { E$1.A = 1; })(E || (E = {})); log(E.A);"},
      {"a later assignment gives a var its value",
       {"log(v);", "var v; v = 1; other();"},
       "var v; v = 1; log(v); other();"},
      {"an assignment to a prototype member declares the object",
       {"new X().m();", "function X() {} X.prototype.m = function () {}; other();"},
       "function X() {} X.prototype.m = function () {}; new X().m(); other();"},
      {"Object.assign onto a prototype declares the object",
       {"new X().m();", "function X() {} Object.assign(X.prototype, { m() {} }); other();"},
       "function X() {} Object.assign(X.prototype, { m() {} }); new X().m(); other();"},
      {"a field set on an object declares it",
       {"log(o.a);", "const o = {}; o.a = 1; other();"},
       "const o = {}; o.a = 1; log(o.a); other();"},
      {"a function declaration does not bring a later module forward",
       {"function f(): number { return v; }", "first(); const v = 1;"},
       "function f(): number { return v; } first(); const v = 1;"},
      {"a statement that runs brings what it reads forward, and nothing written above it",
       {"const x: number = f();", "first(); function f(): number { return 1; }"},
       "function f(): number { return 1; } const x: number = f(); first();"},
      {"names a function declares with var are not needs",
       {"function f(): number { var v = 2; return v; }", "first(); var v = 1;"},
       "function f(): number { var v = 2; return v; } first(); var v = 1;"},
      {"a linker statement goes as soon as what it needs has gone",
       {"/*link*/ const x = a; log(c);", "const a = 1; /*link*/ const c = a;"},
       "const a = 1; const c = a; log(c); const x = a;"},
      {"linker statements needing an emitted one are pulled forward",
       {"const a = 1; later(); /*link*/ const d = c;", "use(c); /*link*/ const c = a;"},
       "const a = 1; later(); const c = a; const d = c; use(c);"},
      {"linker statements that need each other end",
       {"first(); /*link*/ const p = q;", "/*link*/ const q = p; second();"},
       "first(); second(); const p = q; const q = p;"},
      {"linker statements in a ring of three end",
       {"/*link*/ const p = r; first();", "/*link*/ const q = p;", "/*link*/ const r = q;"},
       "first(); const p = r; const q = p; const r = q;"},
      // `first` calls `wrap`, which reads `greeting`: written in that
      // order, they stay in it, although `again` calls `main` and `main`
      // reads `first` through the cycle.
      {"a constant set by a call stays after what the function reads, in a cycle",
       {"export function main(): string { return first; }",
        "export function again(): string { return main(); } const greeting: string = 'hi'; "
        "function wrap(): string { return greeting + '!'; } export const first: string = wrap();"},
       "export function main(): string { return first; } "
       "export function again(): string { return main(); } const greeting: string = 'hi'; "
       "function wrap(): string { return greeting + '!'; } export const first: string = wrap();"},
      {"the same with the lists the other way round",
       {"export function again(): string { return main(); } const greeting: string = 'hi'; "
        "function wrap(): string { return greeting + '!'; } export const first: string = wrap();",
        "export function main(): string { return first; }"},
       "export function again(): string { return main(); } const greeting: string = 'hi'; "
       "function wrap(): string { return greeting + '!'; } export const first: string = wrap(); "
       "export function main(): string { return first; }"},
      // A statement brought forward runs the functions it calls: what they
      // read in the modules that run before its own comes first, whether
      // they reach one such statement (through a ring of calls) or several.
      {"a ring of calls that reads one statement of an earlier module",
       {"const y: number = x;",
        "function f(): number { return g(); } function g(): number { return f() + v; } "
        "const v: number = 1;",
        "export const x: number = f();"},
       "function f(): number { return g(); } function g(): number { return f() + v; } "
       "const v: number = 1; export const x: number = f(); const y: number = x;"},
      {"calls that read several statements of an earlier module",
       {"const y: number = x;",
        "function f(): number { return g() + a; } function g(): number { return b; } "
        "const a: number = 1; const b: number = 2;",
        "export const x: number = f();"},
       "function f(): number { return g() + a; } function g(): number { return b; } "
       "const a: number = 1; const b: number = 2; export const x: number = f(); "
       "const y: number = x;"},
      {"empty lists give nothing", {"", ""}, ""},
  };
  for (const SortCase& c : cases) {
    auto result = sort(c.lists);
    ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().render();
    EXPECT_EQ(print(std::move(*result)), print(c.expected)) << c.name;
  }
}

TEST_F(StmtSortTest, AnExportOfAStringNameFails) {
  auto result = sort({"export { \"a-b\" as c } from './x';", "other();"});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().render(), "not implemented: module string names unimplemented");
}

TEST_F(StmtSortTest, AnOrderingPastItsStepLimitFails) {
  const std::vector<std::string> program = {"log(c);", "const a = 1; const b = a; const c = b;"};
  // The use waits for `c`: one step that emits nothing.
  auto stalled = sort(program, 0);
  ASSERT_FALSE(stalled.has_value());
  EXPECT_EQ(stalled.error().render(), "failed to handle: statement ordering did not finish");
  auto enough = sort(program, 1);
  ASSERT_TRUE(enough.has_value()) << enough.error().render();
  EXPECT_EQ(print(std::move(*enough)), print("const a = 1; const b = a; const c = b; log(c);"));
}

// Steps that rule out a way back count as headway: the walk x -> i -> d
// -> e takes two steps that emit nothing, but the one from i to d (which
// leads back to i through f of its own module) is let through once and
// restarts the count, so a limit of one step without headway is enough.
TEST(StmtOrder, AWayBackUsedUpRestartsTheCountOfStepsWithoutHeadway) {
  StmtDepGraph graph;
  for (Node n = 0; n < 5; ++n) graph.add_node(n);
  // x = 0, i = 1, d = 2 and f = 3 (one module), e = 4.
  for (auto [from, to] : std::vector<std::pair<Node, Node>>{{0, 1}, {1, 2}, {2, 3}, {3, 1}, {2, 4}}) {
    graph.add_edge(from, to, Required::Strong);
  }
  const StmtLayout layout{.module_ranges = {{0, 1}, {1, 2}, {2, 4}, {4, 5}},
                          .free = {5, 5}};
  const std::vector<StmtKind> kinds(5, StmtKind::Other);
  auto order = order_stmts(graph, layout, kinds, 1);
  ASSERT_TRUE(order.has_value()) << order.error().render();
  EXPECT_EQ(*order, (std::vector<uint32_t>{4, 2, 1, 0, 3}));
  auto stalled = order_stmts(graph, layout, kinds, 0);
  ASSERT_FALSE(stalled.has_value());
  EXPECT_EQ(stalled.error().render(), "failed to handle: statement ordering did not finish");
}

// A use at the head of one module waiting for the last of a long chain of
// declarations in another: the ordering walks it with its own stack.
TEST_F(StmtSortTest, AChainOfThousandsOfStatementsSortsOnASmallStack) {
  constexpr int kChain = 2000;
  std::string chain = "const v0 = 0;";
  for (int i = 1; i < kChain; ++i) {
    chain += " const v" + std::to_string(i) + " = v" + std::to_string(i - 1) + ";";
  }
  const std::string use = "log(v" + std::to_string(kChain - 1) + ");";
  std::vector<std::vector<kuv_ast::ModuleItem>> input = lists({use, chain});
  std::optional<kuv_common::Result<std::vector<kuv_ast::ModuleItem>>> result;
  ASSERT_TRUE(kuv_test::run_with_stack(size_t{512} << 10, [&] {
    result.emplace(sort_stmts(sources_.link(), std::move(input)));
  }));
  ASSERT_TRUE(result && *result);
  EXPECT_EQ(print(std::move(**result)), print(chain + " " + use));
}

}  // namespace kuv_bundler::stmt_sort_suite
