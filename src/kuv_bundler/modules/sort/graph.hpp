// The dependency graph of statement ordering: an edge a -> b says that
// statement a depends on statement b. Beside the edges, every node keeps the
// set of nodes it is known to reach, kept up to date on every new edge so
// that the ordering's frequent "does d lead back to i" questions are one
// lookup.
//
// The sets are deliberately not a transitive closure: when a -> b is added,
// a learns everything b reaches, but a node x that reaches a learns only b,
// not what lies beyond b. The ordering lets fewer dependencies through on
// cycles with a closure, so it relies on exactly these sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kuv_common/digraph.hpp"

namespace kuv_bundler {

// A set of nodes: a short list while it holds a few, then an open-addressed
// table of them in the same storage. A group of modules that import each
// other in a ring has its statements sorted in one graph, whose sets then
// hold tens of thousands of nodes, and those sets are the merge's peak: a
// node here takes 8 to 16 bytes of table. The sorting only asks whether a
// node is in a set, so the set keeps no list of the order nodes came in
// beside the table (that list was a third of what the sets took).
class NodeSet {
 public:
  // Adds `node`; false when it is present already.
  bool insert(uint32_t node);
  bool contains(uint32_t node) const;
  // The nodes, in ascending order.
  std::vector<uint32_t> items() const;
  size_t size() const { return size_; }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  // Sets this small are searched through their list.
  static constexpr size_t kListed = 8;

  bool listed() const { return slots_.size() <= kListed; }
  size_t slot_of(uint32_t node) const;
  // Puts every node into a table of `slots` slots.
  void index_all(size_t slots);

  // The list (at most `kListed` nodes) or, past it, a table whose size is a
  // power of two, at most half full.
  std::vector<uint32_t> slots_;
  size_t size_ = 0;
};

// How a statement needs a declaration: when it runs (`Strong`), or only
// inside a function body that runs later (`Weak`).
enum class Required : uint8_t { Strong, Weak };

class StmtDepGraph {
 public:
  using Node = uint32_t;

  StmtDepGraph() : graph_(kuv_common::SelfEdges::BothWays) {}

  void add_node(Node node);
  // Adds a -> b, or gives the existing edge the kind `kind`, and updates
  // the reachable sets: unless a already reaches b, a gains b and every
  // node b leads to (a itself aside), and every node leading to a gains b
  // (b itself aside).
  void add_edge(Node a, Node b, Required kind);

  // Every node a breadth-first walk from `start` along edges in
  // `direction` visits, `start` first, in visiting order.
  std::vector<Node> calc_transitives(Node start, kuv_common::Direction direction) const;

  std::optional<Required> edge_weight(Node a, Node b) const;
  // Whether `b` is in the reachable set of `a`.
  bool reaches(Node a, Node b) const;
  // The reachable set of `node`, in ascending order.
  std::vector<Node> reachable(Node node) const;

  // Dependencies (outgoing) or dependants (incoming) of `node`, in the
  // order the edges were added; a self-edge is in both.
  std::vector<Node> neighbors(Node node, kuv_common::Direction direction) const;

 private:
  NodeSet& reachable_of(Node node);

  kuv_common::Digraph<Node, Required> graph_;
  std::vector<NodeSet> reachable_;  // by node
};

}  // namespace kuv_bundler
