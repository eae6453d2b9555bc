/*
 * Stores the statement graph together with a reachability set for each node, so that asking
 * whether one node leads to another costs a set lookup instead of a walk. Adding an edge records
 * it in the digraph first, then walks the digraph both ways from its ends to extend the sets. The
 * sets grow only there, and their vector grows on demand, so a node past its end simply has an
 * empty set.
 */
#include "kuv_bundler/modules/sort/graph.hpp"

#include <algorithm>
#include <deque>

namespace kuv_bundler {

bool NodeSet::insert(uint32_t node) {
  if (contains(node)) return false;
  ++size_;
  if (listed()) {
    if (size_ <= kListed) {
      slots_.push_back(node);
      return true;
    }
    // The ninth node turns the list into a table of 32 slots; the size must stay above kListed,
    // since listed() tells the two forms apart by it.
    index_all(4 * kListed);
  } else if (2 * size_ > slots_.size()) {
    // With 32 slots, the seventeenth node doubles the table before it is placed.
    index_all(2 * slots_.size());
  }
  slots_[slot_of(node)] = node;
  return true;
}

bool NodeSet::contains(uint32_t node) const {
  if (listed()) return std::find(slots_.begin(), slots_.end(), node) != slots_.end();
  return slots_[slot_of(node)] == node;
}

std::vector<uint32_t> NodeSet::items() const {
  std::vector<uint32_t> out;
  out.reserve(size_);
  for (uint32_t node : slots_) {
    if (node != kEmpty) out.push_back(node);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The slot holding `node`, or the empty one where it would go.
size_t NodeSet::slot_of(uint32_t node) const {
  const size_t mask = slots_.size() - 1;
  // The mask works only for a power-of-two size. Probing ends because at least half the slots are
  // empty.
  size_t slot = static_cast<size_t>((uint64_t{node} * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  while (slots_[slot] != kEmpty && slots_[slot] != node) slot = (slot + 1) & mask;
  return slot;
}

void NodeSet::index_all(size_t slots) {
  std::vector<uint32_t> old(slots, kEmpty);
  old.swap(slots_);
  for (uint32_t node : old) {
    if (node != kEmpty) slots_[slot_of(node)] = node;
  }
}

void StmtDepGraph::add_node(Node node) { graph_.add_node(node); }

NodeSet& StmtDepGraph::reachable_of(Node node) {
  if (reachable_.size() <= node) reachable_.resize(static_cast<size_t>(node) + 1);
  return reachable_[node];
}

void StmtDepGraph::add_edge(Node a, Node b, Required kind) {
  graph_.add_edge(a, b, kind);
  // The edge or its new kind is already stored; only the set updates are skipped.
  if (reaches(a, b)) return;
  reachable_of(a).insert(b);
  for (Node n : calc_transitives(b, kuv_common::Direction::Outgoing)) {
    if (n != a) reachable_of(a).insert(n);
  }
  // With 0 -> 1 and 2 -> 3 present, adding 1 -> 2 gives node 1 {2, 3} but node 0 only {1, 2}.
  for (Node n : calc_transitives(a, kuv_common::Direction::Incoming)) {
    if (n != b) reachable_of(n).insert(b);
  }
}

std::vector<StmtDepGraph::Node> StmtDepGraph::calc_transitives(
    Node start, kuv_common::Direction direction) const {
  std::vector<Node> visited;
  const std::optional<size_t> first = graph_.index_of(start);
  if (!first) return {start};
  std::vector<bool> seen(graph_.node_count(), false);
  std::deque<size_t> queue{*first};
  seen[*first] = true;
  while (!queue.empty()) {
    const size_t pos = queue.front();
    queue.pop_front();
    visited.push_back(graph_.nodes()[pos]);
    for (uint32_t next : graph_.neighbor_indexes(pos, direction)) {
      if (seen[next]) continue;
      // Marked when queued, not when visited, so a node with several paths to it enters the queue
      // once and cycles end.
      seen[next] = true;
      queue.push_back(next);
    }
  }
  return visited;
}

std::optional<Required> StmtDepGraph::edge_weight(Node a, Node b) const {
  const Required* kind = graph_.edge_weight(a, b);
  if (kind == nullptr) return std::nullopt;
  return *kind;
}

bool StmtDepGraph::reaches(Node a, Node b) const {
  return a < reachable_.size() && reachable_[a].contains(b);
}

std::vector<StmtDepGraph::Node> StmtDepGraph::reachable(Node node) const {
  if (node >= reachable_.size()) return {};
  return reachable_[node].items();
}

std::vector<StmtDepGraph::Node> StmtDepGraph::neighbors(Node node,
                                                        kuv_common::Direction direction) const {
  return graph_.neighbors(node, direction);
}

}  // namespace kuv_bundler
