#include "kuv_bundler/modules/stmt_graph.hpp"

#include <algorithm>
#include <bit>
#include <span>
#include <utility>

namespace kuv_bundler {

namespace {

using Edge = StmtDepGraph::Edge;
using Ends = StmtDepGraph::Ends;
using Marks = StmtDepGraph::Marks;
constexpr uint32_t kNone = StmtDepGraph::kNone;

// One direction of the graph's edge lists.
struct Lists {
  std::span<const Edge> edges;
  std::span<const Ends> ends;
  bool outgoing;

  uint32_t first(uint32_t pos) const { return outgoing ? ends[pos].first_out : ends[pos].first_in; }
  uint32_t next(uint32_t edge) const {
    return outgoing ? edges[edge].next_out : edges[edge].next_in;
  }
  uint32_t far_end(uint32_t edge) const { return outgoing ? edges[edge].to : edges[edge].from; }
};

// A walk from seeds (a node each, with a bound) along `lists`, following
// from each only edges older than its bound. Seeds are walked loosest bound
// first, each to its end before the next: a node met once has been met
// under the loosest bound that reaches it, so it is never walked twice. It
// goes one node a step, so that two walks can take turns.
class BoundedWalk {
 public:
  BoundedWalk(Lists lists, Marks& marks) : lists_(lists), marks_(marks) {
    marks_.start(lists.ends.size());
  }

  // Seeds go in tightest bound first.
  void add_seed(uint32_t pos, uint32_t bound) { marks_.seeds.emplace_back(pos, bound); }

  // Walks one node, or starts the next seed; false once the walk is over.
  bool step() {
    if (head_ < marks_.queue.size()) {
      const uint32_t pos = marks_.queue[head_++];
      ++work_;
      for (uint32_t edge = lists_.first(pos); edge != kNone && edge < bound_;
           edge = lists_.next(edge)) {
        ++work_;
        meet(lists_.far_end(edge));
      }
      return true;
    }
    while (!marks_.seeds.empty()) {
      const auto [pos, bound] = marks_.seeds.back();
      marks_.seeds.pop_back();
      if (marks_.has(pos) || !within(pos)) continue;
      marks_.queue.clear();
      head_ = 0;
      bound_ = bound;
      meet(pos);
      return true;
    }
    return false;
  }

  bool met(uint32_t pos) const { return marks_.has(pos); }
  size_t work() const { return work_; }
  // From now on, meets only nodes `trim` has met.
  void keep_within(const Marks& trim) { trim_ = &trim; }

 private:
  bool within(uint32_t pos) const { return trim_ == nullptr || trim_->has(pos); }
  void meet(uint32_t pos) {
    if (marks_.has(pos) || !within(pos)) return;
    marks_.set(pos);
    marks_.queue.push_back(pos);
  }

  Lists lists_;
  Marks& marks_;
  const Marks* trim_ = nullptr;
  size_t head_ = 0;
  uint32_t bound_ = 0;
  size_t work_ = 0;
};

size_t edge_hash(uint32_t from, uint32_t to) {
  const uint64_t key = (static_cast<uint64_t>(from) << 32) | to;
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32);
}

}  // namespace

void StmtDepGraph::Marks::start(size_t nodes) {
  if (by_node.size() < nodes) by_node.resize(nodes, 0);
  if (++epoch == 0) {
    std::fill(by_node.begin(), by_node.end(), 0);
    epoch = 1;
  }
  queue.clear();
  seeds.clear();
}

void StmtDepGraph::add_node(Node node) { position(node); }

void StmtDepGraph::reserve_nodes(size_t nodes) {
  if (position_.size() < nodes) position_.resize(nodes, kNone);
  nodes_.reserve(nodes);
  ends_.reserve(nodes);
}

uint32_t StmtDepGraph::position(Node node) {
  if (node >= position_.size()) position_.resize(static_cast<size_t>(node) + 1, kNone);
  if (position_[node] == kNone) {
    position_[node] = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(node);
    ends_.emplace_back();
  }
  return position_[node];
}

std::optional<uint32_t> StmtDepGraph::find_position(Node node) const {
  if (node >= position_.size() || position_[node] == kNone) return std::nullopt;
  return position_[node];
}

uint32_t StmtDepGraph::find_edge(uint32_t from, uint32_t to) const {
  if (edge_slots_.empty()) return kNone;
  const size_t mask = edge_slots_.size() - 1;
  for (size_t slot = edge_hash(from, to) & mask; edge_slots_[slot] != kNone;
       slot = (slot + 1) & mask) {
    const Edge& edge = edges_[edge_slots_[slot]];
    if (edge.from == from && edge.to == to) return edge_slots_[slot];
  }
  return kNone;
}

void StmtDepGraph::index_edge(uint32_t edge) {
  auto place = [&](uint32_t e) {
    const size_t mask = edge_slots_.size() - 1;
    size_t slot = edge_hash(edges_[e].from, edges_[e].to) & mask;
    while (edge_slots_[slot] != kNone) slot = (slot + 1) & mask;
    edge_slots_[slot] = e;
  };
  if (2 * edges_.size() <= edge_slots_.size()) {
    place(edge);
    return;
  }
  edge_slots_.assign(std::bit_ceil(std::max<size_t>(16, 4 * edges_.size())), kNone);
  for (uint32_t e = 0; e < edges_.size(); ++e) place(e);
}

// A new edge taught its source its target unless the source knew of it
// already; a re-added edge keeps its place and teaches nothing.
void StmtDepGraph::add_edge(Node a, Node b, Required kind) {
  const uint32_t from = position(a);
  const uint32_t to = position(b);
  if (const uint32_t found = find_edge(from, to); found != kNone) {
    edges_[found].kind = kind;
    return;
  }
  const bool taught = !knows(from, to);
  const auto number = static_cast<uint32_t>(edges_.size());
  edges_.push_back(Edge{.from = from, .to = to, .kind = kind, .taught = taught});
  Ends& source = ends_[from];
  (source.last_out == kNone ? source.first_out : edges_[source.last_out].next_out) = number;
  source.last_out = number;
  Ends& target = ends_[to];
  (target.last_in == kNone ? target.first_in : edges_[target.last_in].next_in) = number;
  target.last_in = number;
  index_edge(number);
}

bool StmtDepGraph::reaches(Node a, Node b) const {
  const std::optional<uint32_t> from = find_position(a);
  const std::optional<uint32_t> to = find_position(b);
  return from && to && knows(*from, *to);
}

// A node knows itself only through a self-edge that taught. Another node
// it knows through a taught edge of its own that leads on to it, or
// through a taught edge into it that it leads to.
bool StmtDepGraph::knows(uint32_t x, uint32_t y) const {
  if (x == y) {
    for (uint32_t e = ends_[x].first_out; e != kNone; e = edges_[e].next_out) {
      if (edges_[e].to == x && edges_[e].taught) return true;
    }
    return false;
  }
  return leads_to(x, true, y) || leads_to(y, false, x);
}

// The walk from the taught edges and a plain walk back from the goal under
// the loosest of their bounds take turns, each as far as the other has
// gone: every way the first may find lies within what the second meets,
// so once the second is over, the first goes on within it. A ring then
// costs about as much as the shorter of the two walks, which in a ring
// built edge by edge is a step or two.
bool StmtDepGraph::leads_to(uint32_t from, bool outgoing, uint32_t goal) const {
  const Lists forward{.edges = edges_, .ends = ends_, .outgoing = outgoing};
  const Lists back{.edges = edges_, .ends = ends_, .outgoing = !outgoing};
  BoundedWalk ways(forward, walk_marks_);
  uint32_t loosest = kNone;
  for (uint32_t e = forward.first(from); e != kNone; e = forward.next(e)) {
    if (!edges_[e].taught) continue;
    if (forward.far_end(e) == goal) return true;
    ways.add_seed(forward.far_end(e), e);
    loosest = e;
  }
  if (loosest == kNone) return false;
  BoundedWalk trim(back, trim_marks_);
  trim.add_seed(goal, loosest);
  for (;;) {
    if (ways.work() <= trim.work()) {
      if (!ways.step()) return false;
      if (ways.met(goal)) return true;
    } else if (!trim.step()) {
      ways.keep_within(trim_marks_);
      while (ways.step()) {
        if (ways.met(goal)) return true;
      }
      return false;
    }
  }
}

std::vector<StmtDepGraph::Node> StmtDepGraph::calc_transitives(
    Node start, kuv_common::Direction direction) const {
  const std::optional<uint32_t> first = find_position(start);
  if (!first) return {start};
  const Lists lists{
      .edges = edges_, .ends = ends_, .outgoing = direction == kuv_common::Direction::Outgoing};
  walk_marks_.start(nodes_.size());
  std::vector<uint32_t>& queue = walk_marks_.queue;
  queue.push_back(*first);
  walk_marks_.set(*first);
  std::vector<Node> visited;
  for (size_t head = 0; head < queue.size(); ++head) {
    visited.push_back(nodes_[queue[head]]);
    for (uint32_t e = lists.first(queue[head]); e != kNone; e = lists.next(e)) {
      const uint32_t next = lists.far_end(e);
      if (walk_marks_.has(next)) continue;
      walk_marks_.set(next);
      queue.push_back(next);
    }
  }
  return visited;
}

std::optional<Required> StmtDepGraph::edge_weight(Node a, Node b) const {
  const std::optional<uint32_t> from = find_position(a);
  const std::optional<uint32_t> to = find_position(b);
  if (!from || !to) return std::nullopt;
  const uint32_t edge = find_edge(*from, *to);
  if (edge == kNone) return std::nullopt;
  return edges_[edge].kind;
}

std::vector<StmtDepGraph::Node> StmtDepGraph::neighbors(Node node,
                                                        kuv_common::Direction direction) const {
  const std::optional<uint32_t> pos = find_position(node);
  if (!pos) return {};
  const Lists lists{
      .edges = edges_, .ends = ends_, .outgoing = direction == kuv_common::Direction::Outgoing};
  std::vector<Node> out;
  for (uint32_t e = lists.first(*pos); e != kNone; e = lists.next(e)) {
    out.push_back(nodes_[lists.far_end(e)]);
  }
  return out;
}

}  // namespace kuv_bundler
