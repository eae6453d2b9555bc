#include "kuv_bundler/modules/stmt_graph.hpp"

#include <algorithm>
#include <bit>

namespace kuv_bundler {

bool NodeSet::insert(uint32_t node) {
  if (contains(node)) return false;
  ++size_;
  largest_ = std::max(largest_, node);
  if (dense()) {
    set_bit(node);
    return true;
  }
  if (listed()) {
    if (size_ <= kListed) {
      slots_.push_back(node);
      return true;
    }
    index_all(4 * kListed);
  } else if (2 * size_ > slots_.size()) {
    index_all(2 * slots_.size());
  }
  if (dense()) {
    set_bit(node);
  } else {
    slots_[slot_of(node)] = node;
  }
  return true;
}

bool NodeSet::contains(uint32_t node) const {
  if (dense()) return node / 64 < bits_.size() && ((bits_[node / 64] >> (node % 64)) & 1) != 0;
  if (listed()) return std::find(slots_.begin(), slots_.end(), node) != slots_.end();
  return slots_[slot_of(node)] == node;
}

std::vector<uint32_t> NodeSet::items() const {
  std::vector<uint32_t> out;
  out.reserve(size_);
  if (dense()) {
    for (size_t word = 0; word < bits_.size(); ++word) {
      for (uint64_t bits = bits_[word]; bits != 0; bits &= bits - 1) {
        out.push_back(static_cast<uint32_t>(word * 64 + std::countr_zero(bits)));
      }
    }
    return out;
  }
  for (uint32_t node : slots_) {
    if (node != kEmpty) out.push_back(node);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The slot holding `node`, or the empty one where it would go.
size_t NodeSet::slot_of(uint32_t node) const {
  const size_t mask = slots_.size() - 1;
  size_t slot = static_cast<size_t>((uint64_t{node} * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  while (slots_[slot] != kEmpty && slots_[slot] != node) slot = (slot + 1) & mask;
  return slot;
}

void NodeSet::index_all(size_t slots) {
  std::vector<uint32_t> old(slots, kEmpty);
  old.swap(slots_);
  if (slots * sizeof(uint32_t) * 8 > static_cast<size_t>(largest_) + 64) {
    slots_.clear();
    slots_.shrink_to_fit();
    for (uint32_t node : old) {
      if (node != kEmpty) set_bit(node);
    }
    return;
  }
  for (uint32_t node : old) {
    if (node != kEmpty) slots_[slot_of(node)] = node;
  }
}

void NodeSet::set_bit(uint32_t node) {
  if (node / 64 >= bits_.size()) bits_.resize(node / 64 + 1, 0);
  bits_[node / 64] |= uint64_t{1} << (node % 64);
}

void StmtDepGraph::add_node(Node node) { graph_.add_node(node); }

NodeSet& StmtDepGraph::reachable_of(Node node) {
  if (reachable_.size() <= node) reachable_.resize(static_cast<size_t>(node) + 1);
  return reachable_[node];
}

void StmtDepGraph::add_edge(Node a, Node b, Required kind) {
  graph_.add_edge(a, b, kind);
  if (reaches(a, b)) return;
  reachable_of(a).insert(b);
  walk(b, kuv_common::Direction::Outgoing, [&](Node n) {
    if (n != a) reachable_of(a).insert(n);
  });
  walk(a, kuv_common::Direction::Incoming, [&](Node n) {
    if (n != b) reachable_of(n).insert(b);
  });
}

std::vector<StmtDepGraph::Node> StmtDepGraph::calc_transitives(
    Node start, kuv_common::Direction direction) const {
  std::vector<Node> visited;
  walk(start, direction, [&](Node n) { visited.push_back(n); });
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
