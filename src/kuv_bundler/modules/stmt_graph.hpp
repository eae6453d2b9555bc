// The dependency graph of statement ordering: an edge a -> b says that
// statement a depends on statement b. Beside the edges, the graph answers
// the ordering's frequent "does d lead back to i" questions through what
// each node is known to reach.
//
// What a node is known to reach is deliberately not a transitive closure.
// It is what it would learn if, on every new edge a -> b, a learnt b and
// every node b leads to (a itself aside), and every node leading to a
// learnt b (b itself aside), unless a knew of b already; a node x that
// reaches a learns only b, not what lies beyond b. The ordering lets fewer
// dependencies through on cycles with a closure, so it relies on exactly
// this.
//
// Learnt that way, the sets of a ring of statements hold half of its nodes
// each, which a ring of ten thousand modules cannot afford in time or
// memory. They are not kept: with the edges numbered in the order they
// came, y is known to x exactly when some edge a -> b that taught (a did
// not know of b when it came) either starts at x and leads on to y over
// edges older than itself, or ends at y and is reached from x over edges
// older than itself (so x knows of a target only through the newest edge
// on the way). `reaches` looks for such a way when asked.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kuv_common/digraph.hpp"

namespace kuv_bundler {

// How a statement needs a declaration: when it runs (`Strong`), or only
// inside a function body that runs later (`Weak`).
enum class Required : uint8_t { Strong, Weak };

class StmtDepGraph {
 public:
  using Node = uint32_t;

  StmtDepGraph() : graph_(kuv_common::SelfEdges::BothWays) {}

  void add_node(Node node);
  // Adds a -> b, or gives the existing edge the kind `kind`.
  void add_edge(Node a, Node b, Required kind);

  // Every node a breadth-first walk from `start` along edges in
  // `direction` visits, `start` first, in visiting order.
  std::vector<Node> calc_transitives(Node start, kuv_common::Direction direction) const;

  std::optional<Required> edge_weight(Node a, Node b) const;
  // Whether `a` knows it reaches `b`, as described above.
  bool reaches(Node a, Node b) const;

  // Dependencies (outgoing) or dependants (incoming) of `node`, in the
  // order the edges were added; a self-edge is in both.
  std::vector<Node> neighbors(Node node, kuv_common::Direction direction) const;

  // An edge as the searches of `reaches` read it: its other end (by node
  // position), when it came, and whether it taught its source its target.
  struct Timed {
    uint32_t to;
    uint32_t time;
    bool taught;
  };
  using TimedLists = std::vector<std::vector<Timed>>;  // by node position, oldest first

  // Marks of the nodes a walk has met and its queue, kept between walks: a
  // fresh mark for every node on each walk would cost as much as the walk.
  struct Marks {
    std::vector<uint32_t> by_node;
    uint32_t epoch = 0;
    std::vector<uint32_t> queue;

    void start(size_t nodes);
    bool has(uint32_t pos) const { return by_node[pos] == epoch; }
    void set(uint32_t pos) { by_node[pos] = epoch; }
  };

 private:
  // `reaches` by node positions, for the edges added so far.
  bool knows(uint32_t x, uint32_t y) const;
  // Whether a way of one side leads from a taught edge of `seeds_of` to
  // `goal`: the seeds are the far ends of those edges, the walk goes along
  // `walked` and is trimmed by a plain walk from `goal` along `against`.
  bool leads_to(const std::vector<Timed>& seeds_of, uint32_t goal, const TimedLists& walked,
                const TimedLists& against) const;

  kuv_common::Digraph<Node, Required> graph_;
  TimedLists out_;  // by node position
  TimedLists in_;
  uint32_t edges_ = 0;
  // Answers given since the last edge came, by (a, b).
  mutable std::unordered_map<uint64_t, bool> known_;
  mutable Marks walk_marks_;
  mutable Marks trim_marks_;
};

}  // namespace kuv_bundler
