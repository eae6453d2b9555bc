// Digraph: a directed graph over keys of any hashable type, with a weight on
// every edge, for the module graph of chunk planning, the statement
// dependency graph of statement ordering and the usage graph of dead-code
// elimination. Everything that these users read comes out in a fixed order,
// so that their output never depends on hashing:
//
// - nodes are listed in the order they were first added (adding an edge
//   adds its missing end points, the source first);
// - each node lists its outgoing and its incoming neighbours, each list in
//   the order the edges were added; a re-added edge keeps its place;
// - a self-edge a -> a is listed among a's outgoing neighbours, and among
//   its incoming neighbours too only when the graph is built with
//   SelfEdges::BothWays (the statement graph counts a self-edge both ways,
//   the module and usage graphs only as outgoing);
// - strongly_connected_components() is Tarjan's search started from the
//   nodes in node order, following outgoing edges in neighbour order. It
//   returns components in the order the search completes them, so every
//   component comes after all components it has an edge to (reverse
//   topological order of the condensed graph); members of a component are
//   listed in node order. The search keeps its own stack, so its depth is
//   not bounded by the thread's stack.
//
// Walks, reachability sets and orderings belong to the users, who each need
// their own variant; they build them from the neighbour lists. Nodes and
// edges are never removed. Weights must be default-constructible (a new
// edge's weight starts as W{}). Not synchronized: one owner at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kuv_common/ordered_map.hpp"

namespace kuv_common {

enum class SelfEdges {
  OutgoingOnly,  // a -> a is an outgoing neighbour of a only
  BothWays,      // a -> a is both an outgoing and an incoming neighbour of a
};

enum class Direction { Outgoing, Incoming };

template <class N, class W, class Hash = std::hash<N>, class Eq = std::equal_to<N>>
class Digraph {
 public:
  explicit Digraph(SelfEdges self_edges = SelfEdges::OutgoingOnly) : self_edges_(self_edges) {}

  // Adds `node` at the end of the node list unless present; returns whether
  // it was new.
  bool add_node(const N& node) { return intern(node).second; }

  // Adds the edge from -> to with `weight`, or replaces the weight of that
  // edge when it exists (its place in the neighbour lists stays). Returns
  // true when the edge is new, false when its weight was replaced.
  bool add_edge(const N& from, const N& to, W weight) {
    auto [slot, added] = edge_slot(from, to);
    *slot = std::move(weight);
    return added;
  }

  // The weight of from -> to, the edge added with a default weight first
  // when missing: for weights that are counted into.
  W& ensure_edge(const N& from, const N& to) { return *edge_slot(from, to).first; }

  // The weight of from -> to for reading or updating in place; null when
  // there is no such edge. Edges are never removed, so the pointer stays
  // valid as long as the graph.
  W* edge_weight(const N& from, const N& to) {
    return const_cast<W*>(std::as_const(*this).edge_weight(from, to));
  }
  const W* edge_weight(const N& from, const N& to) const {
    std::optional<size_t> a = nodes_.index_of(from);
    std::optional<size_t> b = a ? nodes_.index_of(to) : std::nullopt;
    if (!b) return nullptr;
    auto it = edges_.find(edge_key(*a, *b));
    return it == edges_.end() ? nullptr : &it->second;
  }
  bool contains_edge(const N& from, const N& to) const { return edge_weight(from, to) != nullptr; }

  bool contains_node(const N& node) const { return nodes_.contains(node); }
  // Position of `node` in the node list.
  std::optional<size_t> index_of(const N& node) const { return nodes_.index_of(node); }
  std::span<const N> nodes() const { return nodes_.items(); }
  size_t node_count() const { return nodes_.size(); }
  size_t edge_count() const { return edges_.size(); }
  SelfEdges self_edges() const { return self_edges_; }

  // The neighbours of `node` in one direction, in edge insertion order;
  // empty for an unknown node.
  std::vector<N> neighbors(const N& node, Direction direction) const {
    std::vector<N> result;
    std::optional<size_t> pos = nodes_.index_of(node);
    if (!pos) return result;
    std::span<const uint32_t> indexes = neighbor_indexes(*pos, direction);
    result.reserve(indexes.size());
    for (uint32_t i : indexes) result.push_back(nodes_[i]);
    return result;
  }
  // The same by node positions, without copying keys: for hot loops.
  std::span<const uint32_t> neighbor_indexes(size_t pos, Direction direction) const {
    const Adjacency& adjacency = adjacency_[pos];
    return direction == Direction::Outgoing ? std::span<const uint32_t>(adjacency.out)
                                            : std::span<const uint32_t>(adjacency.in);
  }

  // Tarjan's search; the order of components and members is described at
  // the top of this file.
  std::vector<std::vector<N>> strongly_connected_components() const {
    constexpr uint32_t kUnvisited = std::numeric_limits<uint32_t>::max();
    const size_t count = nodes_.size();
    std::vector<uint32_t> order(count, kUnvisited);  // discovery number
    std::vector<uint32_t> low(count, 0);
    std::vector<bool> on_stack(count, false);
    std::vector<uint32_t> stack;
    // The search path: a node and how many of its outgoing neighbours have
    // been looked at.
    std::vector<std::pair<uint32_t, size_t>> path;
    std::vector<std::vector<N>> components;
    uint32_t next_order = 0;

    auto discover = [&](uint32_t v) {
      order[v] = low[v] = next_order++;
      stack.push_back(v);
      on_stack[v] = true;
      path.emplace_back(v, 0);
    };

    for (uint32_t root = 0; root < count; ++root) {
      if (order[root] != kUnvisited) continue;
      discover(root);
      while (!path.empty()) {
        auto& [v, next] = path.back();
        const std::vector<uint32_t>& out = adjacency_[v].out;
        if (next < out.size()) {
          uint32_t w = out[next++];
          if (order[w] == kUnvisited) {
            discover(w);  // invalidates v and next; the loop reads them afresh
          } else if (on_stack[w]) {
            low[v] = std::min(low[v], order[w]);
          }
          continue;
        }
        // Every neighbour of v is done: close its component if it is the
        // root of one, then hand its low link back to the caller.
        uint32_t done = v;
        path.pop_back();
        if (low[done] == order[done]) {
          std::vector<uint32_t> members;
          uint32_t w;
          do {
            w = stack.back();
            stack.pop_back();
            on_stack[w] = false;
            members.push_back(w);
          } while (w != done);
          std::sort(members.begin(), members.end());
          std::vector<N>& component = components.emplace_back();
          component.reserve(members.size());
          for (uint32_t m : members) component.push_back(nodes_[m]);
        }
        if (!path.empty()) {
          uint32_t parent = path.back().first;
          low[parent] = std::min(low[parent], low[done]);
        }
      }
    }
    return components;
  }

 private:
  struct Adjacency {
    std::vector<uint32_t> out;
    std::vector<uint32_t> in;
  };

  static uint64_t edge_key(size_t from, size_t to) {
    return (static_cast<uint64_t>(from) << 32) | static_cast<uint64_t>(to);
  }

  std::pair<size_t, bool> intern(const N& node) {
    auto result = nodes_.insert(node);
    if (result.second) adjacency_.emplace_back();
    return result;
  }

  // The weight slot of from -> to, made (default weight, appended to the
  // neighbour lists) when missing; says whether it was made.
  std::pair<W*, bool> edge_slot(const N& from, const N& to) {
    size_t a = intern(from).first;
    size_t b = intern(to).first;
    auto [it, added] = edges_.try_emplace(edge_key(a, b));
    if (added) {
      adjacency_[a].out.push_back(static_cast<uint32_t>(b));
      if (a != b || self_edges_ == SelfEdges::BothWays) {
        adjacency_[b].in.push_back(static_cast<uint32_t>(a));
      }
    }
    return {&it->second, added};
  }

  SelfEdges self_edges_;
  OrderedSet<N, Hash, Eq> nodes_;
  std::vector<Adjacency> adjacency_;  // by node position
  std::unordered_map<uint64_t, W> edges_;
};

}  // namespace kuv_common
