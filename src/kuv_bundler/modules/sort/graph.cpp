#include "kuv_bundler/modules/sort/graph.hpp"

#include <deque>

namespace kuv_bundler {

void StmtDepGraph::add_node(Node node) { graph_.add_node(node); }

kuv_common::OrderedSet<StmtDepGraph::Node>& StmtDepGraph::reachable_of(Node node) {
  if (reachable_.size() <= node) reachable_.resize(static_cast<size_t>(node) + 1);
  return reachable_[node];
}

void StmtDepGraph::add_edge(Node a, Node b, Required kind) {
  graph_.add_edge(a, b, kind);
  if (reaches(a, b)) return;
  reachable_of(a).insert(b);
  for (Node n : calc_transitives(b, kuv_common::Direction::Outgoing)) {
    if (n != a) reachable_of(a).insert(n);
  }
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

std::span<const StmtDepGraph::Node> StmtDepGraph::reachable(Node node) const {
  if (node >= reachable_.size()) return {};
  return reachable_[node].items();
}

std::vector<StmtDepGraph::Node> StmtDepGraph::neighbors(Node node,
                                                        kuv_common::Direction direction) const {
  return graph_.neighbors(node, direction);
}

}  // namespace kuv_bundler
