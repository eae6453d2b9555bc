#include "kuv_bundler/modules/stmt_graph.hpp"

#include <algorithm>
#include <span>

namespace kuv_bundler {

namespace {

using Timed = StmtDepGraph::Timed;
using TimedLists = StmtDepGraph::TimedLists;
using Marks = StmtDepGraph::Marks;

// A walk from the far ends of the taught edges among `seeds` along
// `lists`, following from each only edges older than the seed's own edge.
// Seeds are walked newest first, each to its end before the next: a node
// met once has been met under the loosest bound that reaches it, so it is
// never walked twice. It goes one node a step, so that two walks can take
// turns.
class BoundedWalk {
 public:
  BoundedWalk(const TimedLists& lists, std::span<const Timed> seeds, Marks& marks)
      : lists_(lists), seeds_(seeds), next_seed_(seeds.size()), marks_(marks) {
    marks_.start(lists.size());
  }

  // Walks one node, or starts the next seed; false once the walk is over.
  bool step() {
    if (head_ < marks_.queue.size()) {
      const uint32_t pos = marks_.queue[head_++];
      ++work_;
      for (const Timed& edge : lists_[pos]) {
        if (edge.time >= bound_) break;
        ++work_;
        meet(edge.to);
      }
      return true;
    }
    while (next_seed_ > 0) {
      const Timed& seed = seeds_[--next_seed_];
      if (!seed.taught || marks_.has(seed.to) || !within(seed.to)) continue;
      marks_.queue.clear();
      head_ = 0;
      bound_ = seed.time;
      meet(seed.to);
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

  const TimedLists& lists_;
  std::span<const Timed> seeds_;
  size_t next_seed_;
  Marks& marks_;
  const Marks* trim_ = nullptr;
  size_t head_ = 0;
  uint32_t bound_ = 0;
  size_t work_ = 0;
};

uint64_t known_key(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }

}  // namespace

void StmtDepGraph::Marks::start(size_t nodes) {
  if (by_node.size() < nodes) by_node.resize(nodes, 0);
  if (++epoch == 0) {
    std::fill(by_node.begin(), by_node.end(), 0);
    epoch = 1;
  }
  queue.clear();
}

void StmtDepGraph::add_node(Node node) {
  graph_.add_node(node);
  out_.resize(graph_.node_count());
  in_.resize(graph_.node_count());
}

// A new edge taught its source its target unless the source knew of it
// already; a re-added edge keeps its place and teaches nothing.
void StmtDepGraph::add_edge(Node a, Node b, Required kind) {
  if (!graph_.add_edge(a, b, kind)) return;
  known_.clear();
  out_.resize(graph_.node_count());
  in_.resize(graph_.node_count());
  const auto from = static_cast<uint32_t>(*graph_.index_of(a));
  const auto to = static_cast<uint32_t>(*graph_.index_of(b));
  const bool taught = !knows(from, to);
  out_[from].push_back(Timed{.to = to, .time = edges_, .taught = taught});
  in_[to].push_back(Timed{.to = from, .time = edges_, .taught = taught});
  ++edges_;
}

bool StmtDepGraph::reaches(Node a, Node b) const {
  const std::optional<size_t> from = graph_.index_of(a);
  const std::optional<size_t> to = graph_.index_of(b);
  if (!from || !to) return false;
  const auto x = static_cast<uint32_t>(*from);
  const auto y = static_cast<uint32_t>(*to);
  if (auto it = known_.find(known_key(x, y)); it != known_.end()) return it->second;
  const bool found = knows(x, y);
  known_.emplace(known_key(x, y), found);
  return found;
}

// A node knows itself only through a self-edge that taught. Another node
// it knows through a taught edge of its own that leads on to it, or
// through a taught edge into it that it leads to.
bool StmtDepGraph::knows(uint32_t x, uint32_t y) const {
  if (x == y) {
    return std::ranges::any_of(out_[x], [&](const Timed& e) { return e.to == x && e.taught; });
  }
  return leads_to(out_[x], y, out_, in_) || leads_to(in_[y], x, in_, out_);
}

// The walk from the seeds and a plain walk back from the goal under the
// loosest of the seeds' bounds take turns, each as far as the other has
// gone: every way the first may find lies within what the second meets,
// so once the second is over, the first goes on within it. A ring then
// costs about as much as the shorter of the two walks, which in a ring
// built edge by edge is a step or two.
bool StmtDepGraph::leads_to(const std::vector<Timed>& seeds_of, uint32_t goal,
                            const TimedLists& walked, const TimedLists& against) const {
  std::optional<uint32_t> loosest;
  for (const Timed& edge : seeds_of) {
    if (!edge.taught) continue;
    if (edge.to == goal) return true;
    loosest = edge.time;  // the lists go oldest first
  }
  if (!loosest) return false;
  BoundedWalk ways(walked, seeds_of, walk_marks_);
  const Timed back[] = {Timed{.to = goal, .time = *loosest, .taught = true}};
  BoundedWalk trim(against, back, trim_marks_);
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
  std::vector<Node> visited;
  const std::optional<size_t> first = graph_.index_of(start);
  if (!first) return {start};
  walk_marks_.start(graph_.node_count());
  std::vector<uint32_t>& queue = walk_marks_.queue;
  queue.push_back(static_cast<uint32_t>(*first));
  walk_marks_.set(queue.back());
  for (size_t head = 0; head < queue.size(); ++head) {
    visited.push_back(graph_.nodes()[queue[head]]);
    for (uint32_t next : graph_.neighbor_indexes(queue[head], direction)) {
      if (walk_marks_.has(next)) continue;
      walk_marks_.set(next);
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

std::vector<StmtDepGraph::Node> StmtDepGraph::neighbors(Node node,
                                                        kuv_common::Direction direction) const {
  return graph_.neighbors(node, direction);
}

}  // namespace kuv_bundler
