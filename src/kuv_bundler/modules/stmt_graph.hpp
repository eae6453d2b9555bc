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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kuv_common/digraph.hpp"

namespace kuv_bundler {

// A set of nodes: a short list while it holds a few, then an open-addressed
// table of them in the same storage, and once the table would take more
// than one bit for every node up to the largest it holds, those bits. A
// group of modules that import each other in a ring has its statements
// sorted in one graph, whose sets then hold most of its nodes each: as
// bits, a ring of ten thousand functions holds its sets in about twelve
// megabytes, where the tables took two gigabytes. The sorting only asks
// whether a node is in a set, so the set keeps no list of the order nodes
// came in.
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

  bool listed() const { return !dense() && slots_.size() <= kListed; }
  bool dense() const { return !bits_.empty(); }
  size_t slot_of(uint32_t node) const;
  // Puts every node into a table of `slots` slots, or into bits when those
  // take less.
  void index_all(size_t slots);
  void set_bit(uint32_t node);

  // The list (at most `kListed` nodes) or, past it, a table whose size is a
  // power of two, at most half full; empty once the nodes are bits.
  std::vector<uint32_t> slots_;
  // A bit for each node from 0 up to the largest held, once dense.
  std::vector<uint64_t> bits_;
  uint32_t largest_ = 0;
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
  // Calls `f` on every node of `calc_transitives(start, direction)`, in
  // its order. The walk's marks and queue are kept between walks: a graph
  // of many statements is walked once for every edge added, and a fresh
  // mark for every node on each walk cost as much as the walk.
  template <class F>
  void walk(Node start, kuv_common::Direction direction, F&& f) const {
    const std::optional<size_t> first = graph_.index_of(start);
    if (!first) {
      f(start);
      return;
    }
    if (marks_.size() < graph_.node_count()) marks_.resize(graph_.node_count(), 0);
    if (++epoch_ == 0) {
      std::fill(marks_.begin(), marks_.end(), 0);
      epoch_ = 1;
    }
    queue_.clear();
    queue_.push_back(static_cast<uint32_t>(*first));
    marks_[*first] = epoch_;
    for (size_t head = 0; head < queue_.size(); ++head) {
      const uint32_t pos = queue_[head];
      f(graph_.nodes()[pos]);
      for (uint32_t next : graph_.neighbor_indexes(pos, direction)) {
        if (marks_[next] == epoch_) continue;
        marks_[next] = epoch_;
        queue_.push_back(next);
      }
    }
  }

  kuv_common::Digraph<Node, Required> graph_;
  std::vector<NodeSet> reachable_;       // by node
  mutable std::vector<uint32_t> marks_;  // by node position: the walk that met it
  mutable std::vector<uint32_t> queue_;
  mutable uint32_t epoch_ = 0;
};

}  // namespace kuv_bundler
