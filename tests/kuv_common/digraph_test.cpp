/*
 * Checks a directed graph that lists its nodes, and the neighbours of a node, in the order they
 * were first added, so that results are repeatable. Adding an edge also adds end nodes that are
 * not there yet, and the weight on an edge can be replaced or counted into in place. Strongly
 * connected components come in the order the search completes them, a component after those it
 * reaches, with members in node order. Most cases are tables of names that a helper turns into
 * graphs.
 */
#include "kuv_common/digraph.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using kuv_common::Digraph;
using kuv_common::Direction;
using kuv_common::SelfEdges;

namespace digraph_test {

using Names = std::vector<std::string>;
using Edges = std::vector<std::pair<std::string, std::string>>;

// Reads and writes counted into an edge, as the usage graph does.
struct Counts {
  uint32_t usage = 0;
  uint32_t assign = 0;
};

// Listed nodes go in before the edges, so a case can fix the node order on its own. Nodes named
// only by edges follow, in the order the edges mention them.
Digraph<std::string, int> build(const Names& nodes, const Edges& edges,
                                SelfEdges mode = SelfEdges::OutgoingOnly) {
  Digraph<std::string, int> graph(mode);
  for (const std::string& node : nodes) graph.add_node(node);
  for (const auto& [from, to] : edges) graph.add_edge(from, to, 0);
  return graph;
}

}  // namespace digraph_test

TEST(Digraph, NodesAndNeighboursComeInInsertionOrder) {
  using namespace digraph_test;
  // Here d is listed, then the first edge adds c and a and the second adds b, which gives the
  // order d, c, a, b.
  Digraph<std::string, int> graph =
      build({"d"}, {{"c", "a"}, {"a", "b"}, {"c", "b"}, {"b", "a"}, {"c", "d"}});
  EXPECT_FALSE(graph.add_node("a"));  // present: keeps its place
  EXPECT_EQ(Names(graph.nodes().begin(), graph.nodes().end()), (Names{"d", "c", "a", "b"}));

  struct NeighbourCase {
    std::string node;
    Names outgoing, incoming;
  };
  const std::vector<NeighbourCase> cases = {
      {"c", {"a", "b", "d"}, {}}, {"a", {"b"}, {"c", "b"}}, {"b", {"a"}, {"a", "c"}},
      {"d", {}, {"c"}},           {"unknown", {}, {}},
  };
  for (const NeighbourCase& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_EQ(graph.neighbors(c.node, Direction::Outgoing), c.outgoing);
    // Incoming neighbours follow the order of the edges too: a is reached by c first and then by
    // b. An unknown node answers with empty lists.
    EXPECT_EQ(graph.neighbors(c.node, Direction::Incoming), c.incoming);
  }
  EXPECT_EQ(graph.edge_count(), 5u);
}

TEST(Digraph, AReAddedEdgeReplacesItsWeightInPlace) {
  Digraph<int, char> graph;
  EXPECT_TRUE(graph.add_edge(1, 2, 's'));
  EXPECT_TRUE(graph.add_edge(1, 3, 's'));
  // The result tells whether the edge is new, so replacing the weight s by w answers false.
  EXPECT_FALSE(graph.add_edge(1, 2, 'w'));  // the latest weight wins
  ASSERT_NE(graph.edge_weight(1, 2), nullptr);
  EXPECT_EQ(*graph.edge_weight(1, 2), 'w');
  // Listed once, at its first place.
  EXPECT_EQ(graph.neighbors(1, Direction::Outgoing), (std::vector<int>{2, 3}));
  EXPECT_EQ(graph.neighbors(2, Direction::Incoming), (std::vector<int>{1}));
  EXPECT_EQ(graph.edge_count(), 2u);
  // Edges have a direction: 1 to 2 exists, 2 to 1 does not. A missing edge and an unknown node
  // both answer null.
  EXPECT_EQ(graph.edge_weight(2, 1), nullptr);
  EXPECT_EQ(graph.edge_weight(1, 9), nullptr);
  EXPECT_FALSE(graph.contains_node(9));  // asking adds nothing

  // Counting into weights: in place, through either accessor.
  Digraph<uint32_t, digraph_test::Counts> usage;
  // The first call creates the edge with zeroed counts and the second finds it again, so the two
  // additions make 2.
  usage.ensure_edge(0, 1).usage += 1;
  usage.ensure_edge(0, 1).usage += 1;
  usage.edge_weight(0, 1)->assign += 1;
  EXPECT_EQ(usage.edge_weight(0, 1)->usage, 2u);
  EXPECT_EQ(usage.edge_weight(0, 1)->assign, 1u);
  EXPECT_EQ(usage.neighbors(0, Direction::Outgoing), (std::vector<uint32_t>{1}));
}

TEST(Digraph, ASelfEdgeCountsOutgoingOnlyOrBothWaysByConstruction) {
  using namespace digraph_test;
  struct SelfCase {
    SelfEdges mode;
    Names incoming_of_a;
  };
  const std::vector<SelfCase> cases = {
      {SelfEdges::OutgoingOnly, {"b"}},
      {SelfEdges::BothWays, {"a", "b"}},
  };
  for (const SelfCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Digraph<std::string, int> graph = build({}, {{"a", "a"}, {"b", "a"}}, c.mode);
    EXPECT_EQ(graph.neighbors("a", Direction::Outgoing), (Names{"a"}));
    // The mode shows only here: with OutgoingOnly the edge from a to itself is left out of a's
    // incoming neighbours, with BothWays it is listed.
    EXPECT_EQ(graph.neighbors("a", Direction::Incoming), c.incoming_of_a);
    EXPECT_TRUE(graph.contains_edge("a", "a"));
    // A self edge does not change the components in either mode: a completes first, and b, which
    // reaches it, comes after.
    EXPECT_EQ(graph.strongly_connected_components(), (std::vector<Names>{{"a"}, {"b"}}));
  }
}

TEST(Digraph, StronglyConnectedComponentsInCompletionOrderWithMembersInNodeOrder) {
  using namespace digraph_test;
  struct ComponentCase {
    const char* name;
    Names nodes;
    Edges edges;
    // One inner list per component. Where a and b lead to c and d, the search starts at a but
    // cannot complete that cycle before the one it reaches, so c and d are listed first.
    std::vector<Names> expected;
  };
  const std::vector<ComponentCase> cases = {
      {"a pair of mutually recursive functions", {}, {{"f", "g"}, {"g", "f"}}, {{"f", "g"}}},
      {"the pair called from outside",
       {},
       {{"h", "f"}, {"f", "g"}, {"g", "f"}},
       {{"f", "g"}, {"h"}}},
      {"a lone self-loop", {}, {{"f", "f"}}, {{"f"}}},
      {"unconnected nodes in node order", {"c", "a", "b"}, {}, {{"c"}, {"a"}, {"b"}}},
      {"a component comes after those it reaches",
       {},
       {{"a", "b"}, {"b", "a"}, {"c", "d"}, {"e", "e"}},
       {{"a", "b"}, {"d"}, {"c"}, {"e"}}},
      // Found from s as a, b, c and closed as c, b, a: listed in node order.
      {"members in node order, not search order",
       {"s", "b", "a", "c"},
       {{"s", "a"}, {"a", "b"}, {"b", "c"}, {"c", "a"}},
       {{"b", "a", "c"}, {"s"}}},
      {"two cycles joined by one edge",
       {},
       {{"a", "b"}, {"b", "a"}, {"b", "c"}, {"c", "d"}, {"d", "c"}},
       {{"c", "d"}, {"a", "b"}}},
      {"an empty graph", {}, {}, {}},
  };
  for (const ComponentCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(build(c.nodes, c.edges).strongly_connected_components(), c.expected);
  }
}

TEST(Digraph, ComponentsOfALongChainAndRingNeedNoDeepStack) {
  // Large enough that a search recursing once per node could run out of call stack.
  constexpr uint32_t kNodes = 100000;
  Digraph<uint32_t, int> chain;
  // The last edge runs from 99998 to 99999, so node 99999 has no outgoing edge and the chain stays
  // open.
  for (uint32_t i = 0; i + 1 < kNodes; ++i) chain.add_edge(i, i + 1, 0);
  std::vector<std::vector<uint32_t>> components = chain.strongly_connected_components();
  ASSERT_EQ(components.size(), kNodes);
  // The far end closes first.
  for (uint32_t i = 0; i < kNodes; ++i) {
    // A node completes after the one it points to, so components[0] holds 99999 and
    // components[99999] holds 0.
    ASSERT_EQ(components[i], std::vector<uint32_t>{kNodes - 1 - i});
  }

  // The chain is not used again after the move. One edge from the last node back to the first
  // turns it into a ring, which is a single component.
  Digraph<uint32_t, int> ring = std::move(chain);
  ring.add_edge(kNodes - 1, 0, 0);
  components = ring.strongly_connected_components();
  ASSERT_EQ(components.size(), 1u);
  ASSERT_EQ(components[0].size(), kNodes);
  for (uint32_t i = 0; i < kNodes; ++i) ASSERT_EQ(components[0][i], i);
}
