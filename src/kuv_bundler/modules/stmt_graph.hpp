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

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kuv_common/digraph.hpp"

namespace kuv_bundler {

// How a statement needs a declaration: when it runs (`Strong`), or only
// inside a function body that runs later (`Weak`).
enum class Required : uint8_t { Strong, Weak };

class StmtDepGraph {
 public:
  using Node = uint32_t;

  // Nodes are statement numbers: the graph keeps a slot for every number
  // up to the largest it has met.
  void add_node(Node node);
  // Makes room for the nodes 0 to `nodes` - 1, so that adding them grows
  // nothing: a large group's tables, grown by doubling, left the buffers
  // they outgrew as memory the sort's later tables could not reuse.
  void reserve_nodes(size_t nodes);
  // Adds a -> b (and a or b when new), or gives the existing edge the kind
  // `kind`.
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

  static constexpr uint32_t kNone = UINT32_MAX;

  // An edge, numbered by when it came (its place in `edges_`), on the list
  // of its source's dependencies and on that of its target's dependants.
  struct Edge {
    uint32_t from;  // node positions
    uint32_t to;
    uint32_t next_out = kNone;
    uint32_t next_in = kNone;
    Required kind;
    // Whether it taught its source its target.
    bool taught = false;
  };
  // A node's two lists of edges, oldest first.
  struct Ends {
    uint32_t first_out = kNone;
    uint32_t last_out = kNone;
    uint32_t first_in = kNone;
    uint32_t last_in = kNone;
  };

  // Marks of the nodes a walk has met and its queue, kept between walks: a
  // fresh mark for every node on each walk would cost as much as the walk.
  struct Marks {
    std::vector<uint32_t> by_node;
    uint32_t epoch = 0;
    std::vector<uint32_t> queue;
    std::vector<std::pair<uint32_t, uint32_t>> seeds;  // (node, bound)

    void start(size_t nodes);
    bool has(uint32_t pos) const { return by_node[pos] == epoch; }
    void set(uint32_t pos) { by_node[pos] = epoch; }
  };

 private:
  uint32_t position(Node node);
  std::optional<uint32_t> find_position(Node node) const;
  // The edge from -> to (by positions), or `kNone`.
  uint32_t find_edge(uint32_t from, uint32_t to) const;
  void index_edge(uint32_t edge);
  // `reaches` by node positions, for the edges added so far.
  bool knows(uint32_t x, uint32_t y) const;
  // Whether some taught edge on the `outgoing` (else incoming) list of
  // `from` leads on, over edges older than itself, to `goal`.
  bool leads_to(uint32_t from, bool outgoing, uint32_t goal) const;

  std::vector<uint32_t> position_;  // by node, `kNone` for none
  std::vector<Node> nodes_;         // by position
  std::vector<Ends> ends_;          // by position
  std::vector<Edge> edges_;
  // Open-addressed: edge numbers by (from, to), at most half full.
  std::vector<uint32_t> edge_slots_;
  mutable Marks walk_marks_;
  mutable Marks trim_marks_;
};

}  // namespace kuv_bundler
