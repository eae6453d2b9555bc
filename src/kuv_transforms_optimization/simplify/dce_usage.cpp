// The usage analysis of the tree shaker: who reads and writes each binding,
// and the discount of groups of bindings that only use each other.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "kuv_transforms_optimization/simplify/dce.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_utils/node_access.hpp"

namespace kuv_transforms_optimization::simplify::dce {

using namespace kuv_ast;
using kuv_utils::as;

// ---- UsageGraph

VarInfo& UsageGraph::ensure_edge(uint32_t from, uint32_t to) {
  // The index stores positions into `edges_` and gets the position a new edge would take, so the
  // push on `added` must follow directly to keep the two in step. The returned reference points
  // into `edges_`; use it before another edge is added, since growth can move the storage.
  const uint64_t k = key(from, to);
  const auto [pos, added] =
      index_.find_or_insert(k, static_cast<uint32_t>(edges_.size()), [&](uint32_t at) {
        return edges_[at].from == from && edges_[at].to == to;
      });
  if (added) edges_.push_back(Edge{.from = from, .to = to, .weight = {}});
  return edges_[pos].weight;
}

const VarInfo* UsageGraph::edge_weight(uint32_t from, uint32_t to) const {
  const std::optional<uint32_t> pos = index_.find(key(from, to), [&](uint32_t at) {
    return edges_[at].from == from && edges_[at].to == to;
  });
  return pos ? &edges_[*pos].weight : nullptr;
}

// Scans the whole edge list on every call. A self-edge shows up among the outgoing neighbors but
// not among the incoming ones.
std::vector<uint32_t> UsageGraph::neighbors(uint32_t node, kuv_common::Direction direction) const {
  std::vector<uint32_t> out;
  for (const Edge& e : edges_) {
    if (direction == kuv_common::Direction::Outgoing && e.from == node) out.push_back(e.to);
    if (direction == kuv_common::Direction::Incoming && e.to == node && e.from != node) {
      out.push_back(e.from);
    }
  }
  return out;
}

void UsageGraph::clear() {
  edges_.clear();
  index_.clear();
}

// ---- Data

using kuv_utils::key_hash;

// Finds or creates the record of a key without marking it as counted. A binding that was only
// declared, or only took part as the source of an edge, thus stays out of `find_counts` and
// `all_counts`.
uint32_t Data::slot(const IdentKey& key) {
  const auto [pos, added] =
      index_.find_or_insert(key_hash(key), static_cast<uint32_t>(bindings_.size()),
                            [&](uint32_t at) { return bindings_[at].key == key; });
  if (added) bindings_.push_back(Binding{.key = key, .counts = {}, .node = kNoNode, .counted = false});
  return pos;
}

std::optional<uint32_t> Data::find_slot(const IdentKey& key) const {
  return index_.find(key_hash(key), [&](uint32_t at) { return bindings_[at].key == key; });
}

// Every count made through here marks the binding the first time, so `counted_` equals the number
// of entries that `all_counts` returns.
VarInfo& Data::entry(uint32_t at) {
  Binding& b = bindings_[at];
  if (!b.counted) {
    b.counted = true;
    ++counted_;
  }
  return b.counts;
}

// Node ids are dense and handed out in order of first request. `node_keys_`, `node_slots_` and
// `roots_` are indexed by that id and must grow together.
uint32_t Data::node(const IdentKey& key) {
  Binding& b = bindings_[slot(key)];
  if (b.node == kNoNode) {
    b.node = static_cast<uint32_t>(node_keys_.size());
    node_keys_.push_back(key);
    // The distance from the start of `bindings_` is the slot number, which spares a second lookup.
    // It holds because nothing is added to `bindings_` after `b` was taken.
    node_slots_.push_back(static_cast<uint32_t>(&b - bindings_.data()));
    roots_.push_back(0);
  }
  return b.node;
}

std::optional<uint32_t> Data::find_node(const IdentKey& key) const {
  const std::optional<uint32_t> at = find_slot(key);
  if (!at || bindings_[*at].node == kNoNode) return std::nullopt;
  return bindings_[*at].node;
}

void Data::count(const IdentKey& key, bool is_write) { entry(slot(key)).add(is_write); }

// Goes from the node id straight to its slot, so a caller that already has the id does not hash
// the key again.
void Data::count_node(uint32_t id, bool is_write) { entry(node_slots_[id]).add(is_write); }

const VarInfo* Data::find_counts(const IdentKey& key) const {
  const std::optional<uint32_t> at = find_slot(key);
  if (!at || !bindings_[*at].counted) return nullptr;
  return &bindings_[*at].counts;
}

// An unknown or uncounted key reads as a zero `VarInfo`, while `find_counts` tells the two cases
// apart with null.
VarInfo Data::info(const IdentKey& key) const {
  const VarInfo* found = find_counts(key);
  return found == nullptr ? VarInfo{} : *found;
}

std::vector<std::pair<IdentKey, VarInfo>> Data::all_counts() const {
  std::vector<std::pair<IdentKey, VarInfo>> out;
  out.reserve(counted_);
  for (const Binding& b : bindings_) {
    if (b.counted) out.emplace_back(b.key, b.counts);
  }
  return out;
}

// `roots_` is sized by `node()`, so the id must have come from there.
void Data::add_root(uint32_t id) { roots_[id] = 1; }

bool Data::is_root(const IdentKey& key) const {
  std::optional<uint32_t> id = find_node(key);
  return id && roots_[*id] != 0;
}

std::vector<uint32_t> Data::root_ids() const {
  std::vector<uint32_t> out;
  for (uint32_t id = 0; id < roots_.size(); ++id) {
    if (roots_[id] != 0) out.push_back(id);
  }
  return out;
}

// `scratch_` is not touched here; `subtract_cycles` resets the parts of it that it uses at the
// start of the next run.
void Data::clear() {
  bindings_.clear();
  index_.clear();
  node_keys_.clear();
  node_slots_.clear();
  roots_.clear();
  counted_ = 0;
  sites_.clear();
  usage_graph.clear();
}

// Finds the strongly connected components of the usage graph and, for each one of two or more
// members that nothing outside refers to, takes the members' references to each other off their
// counts. If f and g only call each other, each is counted once, each loses one use, and both end
// at 0. The scratch data stays behind for `subtract_removed`.
void Data::subtract_cycles() {
  const std::span<const UsageGraph::Edge> edges = usage_graph.edges();
  Scratch& s = scratch_;
  // Reset before the early return, so that after a run without edges `subtract_removed` does not
  // work on components of an earlier graph.
  s.components = 0;
  s.discounted.clear();
  if (edges.empty()) return;
  const uint32_t count = static_cast<uint32_t>(node_keys_.size());

  // Outgoing edges by source as edge positions, each list in insertion
  // order (a stable counting sort of the edge list).
  auto by_end = [&](std::vector<uint32_t>& start, std::vector<uint32_t>& list, bool outgoing) {
    // The extra slot lets the count of node i sit at i + 1, so the running sum turns counts into
    // start positions. With three nodes and edges from 0, 2 and 0, the counts are [0, 2, 0, 1] and
    // the sums [0, 2, 2, 3]: node 0 owns places 0 and 1, node 1 none, node 2 place 2.
    start.assign(count + 1, 0);
    for (const UsageGraph::Edge& e : edges) {
      // Self-edges are left out of the incoming lists. The filling loop below must skip the same
      // edges, or the lists would not fit their ranges.
      if (!outgoing && e.from == e.to) continue;
      ++start[(outgoing ? e.from : e.to) + 1];
    }
    for (uint32_t i = 0; i < count; ++i) start[i + 1] += start[i];
    list.resize(start[count]);
    // Filling advances a copy of the start positions, as `start` itself is still needed to delimit
    // the lists.
    s.cursor.assign(start.begin(), start.end() - 1);
    for (uint32_t i = 0; i < edges.size(); ++i) {
      const UsageGraph::Edge& e = edges[i];
      if (!outgoing && e.from == e.to) continue;
      list[s.cursor[outgoing ? e.from : e.to]++] = i;
    }
  };
  by_end(s.out_start, s.out, true);
  // The incoming lists are built once, when the first component of two or more members closes.
  // `subtract_removed` reads them only for such components, so they belong to the current graph by
  // then.
  bool have_incoming = false;

  // Tarjan's search with an explicit stack of (node, next outgoing edge).
  constexpr uint32_t kUnvisited = UINT32_MAX;
  s.order.assign(count, kUnvisited);
  s.low.assign(count, 0);
  s.on_stack.assign(count, 0);
  s.component_of.assign(count, kUnvisited);
  s.stack.clear();
  s.frames.clear();
  uint32_t counter = 0;
  uint32_t components = 0;
  auto open = [&](uint32_t v) {
    s.order[v] = s.low[v] = counter++;
    s.stack.push_back(v);
    s.on_stack[v] = 1;
    s.frames.emplace_back(v, s.out_start[v]);
  };

  for (uint32_t root = 0; root < count; ++root) {
    // Nodes without outgoing edges are not started from; they are still opened when an edge leads
    // to them. Only nodes with no edge at all keep `kUnvisited` in `component_of`.
    if (s.order[root] != kUnvisited || s.out_start[root] == s.out_start[root + 1]) continue;
    open(root);
    while (!s.frames.empty()) {
      const uint32_t v = s.frames.back().first;
      uint32_t& next = s.frames.back().second;
      if (next < s.out_start[v + 1]) {
        // The position is advanced before `open(w)`, which pushes a frame and may move the storage
        // that `next` refers to.
        const uint32_t w = edges[s.out[next++]].to;
        if (s.order[w] == kUnvisited) {
          open(w);
        } else if (s.on_stack[w] != 0) {
          // Only nodes still on the stack may lower `low`. One that has left it belongs to a
          // finished component, and counting it would merge separate components.
          s.low[v] = std::min(s.low[v], s.order[w]);
        }
        continue;
      }
      s.frames.pop_back();
      if (!s.frames.empty()) {
        const uint32_t u = s.frames.back().first;
        s.low[u] = std::min(s.low[u], s.low[v]);
      }
      // `v` closes a component only if nothing below it reached an earlier node on the stack.
      // Otherwise it stays on the stack for the ancestor that will close it.
      if (s.low[v] != s.order[v]) continue;

      // A component closes after every other component it reaches, so those have smaller numbers.
      // `subtract_removed` depends on this order.
      const uint32_t component = components++;
      s.discounted.push_back(0);
      // Searches from the top of the stack; `base()` points one past the match, hence the minus
      // one. With the stack [4, 7, 2] and `v` = 7, `first` is 1 and the component is 7 and 2.
      const size_t first = std::find(s.stack.rbegin(), s.stack.rend(), v).base() - 1 -
                           s.stack.begin();
      for (size_t i = first; i < s.stack.size(); ++i) {
        s.on_stack[s.stack[i]] = 0;
        s.component_of[s.stack[i]] = component;
      }
      // A binding that only refers to itself keeps those references.
      if (s.stack.size() - first < 2) {
        s.stack.resize(first);
        continue;
      }
      if (!have_incoming) {
        by_end(s.in_start, s.in, false);
        have_incoming = true;
      }
      // This is a view of the stack's own storage, so the members may be popped only after the
      // last use of `group`.
      const std::span<const uint32_t> group(s.stack.data() + first, s.stack.size() - first);
      bool reached_from_outside = false;
      for (uint32_t m : group) {
        // A root is used outside every declaration. Such a use has no edge, so the incoming lists
        // alone would miss it.
        if (roots_[m] != 0) {
          reached_from_outside = true;
          break;
        }
        for (uint32_t at = s.in_start[m]; at < s.in_start[m + 1]; ++at) {
          // A user whose component is still open has `kUnvisited` here, which also differs from
          // `component` and rightly counts as outside.
          if (s.component_of[edges[s.in[at]].from] != component) {
            reached_from_outside = true;
            break;
          }
        }
        if (reached_from_outside) break;
      }
      if (!reached_from_outside) {
        s.discounted[component] = 1;
        for (uint32_t i : group) {
          for (uint32_t at = s.out_start[i]; at < s.out_start[i + 1]; ++at) {
            const UsageGraph::Edge& e = edges[s.out[at]];
            // Edges leaving the group keep their weight, and so do a member's references to
            // itself.
            if (e.to == i || s.component_of[e.to] != component) continue;
            // Wraps when the member was counted fewer times than the group
            // referred to it; a wrapped counter keeps the binding.
            VarInfo& counter = entry(node_slots_[e.to]);
            counter.usage_count -= e.weight.usage_count;
            counter.assign_count -= e.weight.assign_count;
          }
        }
      }
      s.stack.resize(first);
    }
  }
  s.components = components;
}

// Keeps two tallies so that `subtract_removed` can tell whether every recorded declaration of a
// name is a top-level function. It does not mark the binding as counted.
void Data::declared(const IdentKey& key, bool top_level_function) {
  Binding& b = bindings_[slot(key)];
  ++b.declarations;
  if (top_level_function) ++b.top_level_functions;
}

// Plays through the removal of unused functions and takes what they used off the counts of other
// bindings. If nothing uses a, a calls b and b calls c, then a's removal brings b from 1 to 0, and
// b's removal does the same for c. `subtract_cycles` must have run on the same graph, as its
// components and edge lists are read here.
void Data::subtract_removed(const std::function<bool(const IdentKey&)>& removable) {
  const std::span<const UsageGraph::Edge> edges = usage_graph.edges();
  Scratch& s = scratch_;
  if (edges.empty() || s.components == 0) return;
  const uint32_t count = static_cast<uint32_t>(node_keys_.size());
  constexpr uint32_t kUnvisited = UINT32_MAX;

  // The members of each component, by a counting sort of the nodes.
  s.member_start.assign(s.components + 1, 0);
  for (uint32_t v = 0; v < count; ++v) {
    // Nodes without a component have no edges, so their removal would change no other count.
    if (s.component_of[v] != kUnvisited) ++s.member_start[s.component_of[v] + 1];
  }
  for (uint32_t c = 0; c < s.components; ++c) s.member_start[c + 1] += s.member_start[c];
  s.members.resize(s.member_start[s.components]);
  s.cursor.assign(s.member_start.begin(), s.member_start.end() - 1);
  for (uint32_t v = 0; v < count; ++v) {
    if (s.component_of[v] != kUnvisited) s.members[s.cursor[s.component_of[v]]++] = v;
  }

  // A name with no recorded declaration is never removable. One declared both as a top-level
  // function and elsewhere as a function or class has 2 declarations against 1 and is kept too.
  auto is_removable = [&](uint32_t v) {
    const Binding& b = bindings_[node_slots_[v]];
    return b.declarations != 0 && b.declarations == b.top_level_functions &&
           removable(node_keys_[v]);
  };
  auto unused = [](const VarInfo& counts) {
    return counts.usage_count == 0 && counts.assign_count == 0;
  };
  // What a removed member used of other components goes, as far as it was
  // counted there; a counter that would go below zero is left as it is,
  // which keeps its binding.
  auto take_off = [&](VarInfo& counts, const VarInfo& weight) {
    // Usage and assignment counts are treated apart. A count of 3 with weight 2 becomes 1, while a
    // count of 1 with weight 2 stays 1.
    if (counts.usage_count >= weight.usage_count) counts.usage_count -= weight.usage_count;
    if (counts.assign_count >= weight.assign_count) counts.assign_count -= weight.assign_count;
  };

  // Users before what they use: a component's number is above those of
  // the components it reaches.
  for (uint32_t c = s.components; c-- > 0;) {
    const std::span<const uint32_t> group(s.members.data() + s.member_start[c],
                                          s.member_start[c + 1] - s.member_start[c]);
    // A group goes as a whole or not at all: one member that must stay keeps the others, since it
    // reaches all of them.
    if (!std::ranges::all_of(group, is_removable)) continue;
    if (group.size() == 1 || s.discounted[c] != 0) {
      // A binding on its own keeps the references it makes to itself; a
      // discounted group has had its members' references taken off.
      if (!std::ranges::all_of(
              group, [&](uint32_t v) { return unused(bindings_[node_slots_[v]].counts); })) {
        continue;
      }
    } else {
      // A group reached from outside only by what goes in this run goes
      // when its members' references to each other are all that is left
      // of their counts.
      bool only_each_other = true;
      // Suppose f and g call each other and a removed h called f. The count of f was 2 and is 1
      // after h went; the inside sums are 1 for each, equal to the counts, so the group goes. Any
      // use left from elsewhere, or a counted self-reference, makes the numbers differ and keeps
      // it.
      for (uint32_t v : group) {
        VarInfo inside;
        for (uint32_t at = s.in_start[v]; at < s.in_start[v + 1]; ++at) {
          const UsageGraph::Edge& e = edges[s.in[at]];
          if (s.component_of[e.from] != c) continue;
          inside.usage_count += e.weight.usage_count;
          inside.assign_count += e.weight.assign_count;
        }
        if (!(inside == bindings_[node_slots_[v]].counts)) {
          only_each_other = false;
          break;
        }
      }
      if (!only_each_other) continue;
      // The counts are set to zero so that readers of the result see these members as unused, as
      // with a discounted group.
      for (uint32_t v : group) bindings_[node_slots_[v]].counts = VarInfo{};
    }
    for (uint32_t v : group) {
      for (uint32_t at = s.out_start[v]; at < s.out_start[v + 1]; ++at) {
        const UsageGraph::Edge& e = edges[s.out[at]];
        // References within the component were settled above, so only those to other components
        // are taken off.
        if (s.component_of[e.to] == c) continue;
        take_off(bindings_[node_slots_[e.to]].counts, e.weight);
      }
    }
  }
}

// ---- Analyzer

void Analyzer::add(const IdentKey& key, bool is_write) {
  // Checked before the early return below, and by spelling alone.
  if (key.sym.view() == "arguments") scope.saw_arguments = true;
  // A declared function or class referring to itself from its own body.
  if ((current_fn && *current_fn == key) || (current_class && *current_class == key)) return;

  // Looks outward for the nearest scope that lies in a declaration. If there is none, the use
  // happens at module level and makes the binding a root, which shields its group from the
  // discount.
  Scope* owner = &scope;
  while (owner != nullptr && owner->decl_path.empty()) owner = owner->parent;
  uint32_t to = 0;
  if (owner == nullptr) {
    to = usage_data.node(key);
    usage_data.add_root(to);
  } else {
    bool numbered = false;
    for (size_t i = 0; i < owner->decl_path.size(); ++i) {
      // The component gets its id before a new key does; the key's id is
      // looked up once.
      uint32_t& from = owner->decl_ids[i];
      if (from == Scope::kNoId) from = usage_data.node(owner->decl_path[i]);
      if (!numbered) {
        to = usage_data.node(key);
        numbered = true;
      }
      // Each declaration on the path gets an edge, but the use is counted once below. With outer
      // and inner both on the path, one use gives two edges of weight 1 and a count of 1, so edge
      // weights can add up to more than the count.
      usage_data.usage_graph.ensure_edge(from, to).add(is_write);
    }
  }
  usage_data.count_node(to, is_write);
}

// Fills the lists that `fold_child` later reads from this scope, so it must run first, while
// `scope` is still the one being closed.
void Analyzer::close_scope(ScopeKind kind, const Function* function, const ArrowExpr* arrow) {
  // Code run by a direct `eval` can name any binding of the function, so all that the collector
  // finds are kept for counting.
  if (scope.saw_direct_eval) {
    kuv_utils::BindingCollector<IdentKey> collector;
    if (function != nullptr) kuv_visit::visit_with(*function, collector);
    if (arrow != nullptr) kuv_visit::visit_with(*arrow, collector);
    scope.eval_bindings.assign(collector.found.begin(), collector.found.end());
    // Each gets the same single read, so the order only keeps runs alike.
    std::sort(scope.eval_bindings.begin(), scope.eval_bindings.end());
  }
  // `arguments` gives access to the parameter values without naming them, so each name bound in a
  // parameter pattern has to count as read.
  if (kind == ScopeKind::Function && scope.saw_arguments && function != nullptr) {
    for (const Param& p : function->params) {
      for (IdentKey& id : kuv_utils::find_pat_ids(p.pat)) {
        scope.argument_bindings.push_back(std::move(id));
      }
    }
  }
}

// Carries the findings of a finished inner scope into the current one. The reads go to `count`
// directly and make neither an edge nor a root.
void Analyzer::fold_child(ScopeKind kind, const Scope& child) {
  if (child.saw_direct_eval) {
    for (const IdentKey& key : child.eval_bindings) usage_data.count(key, false);
    // Passed on for functions and arrows alike, because `eval` also sees the bindings of every
    // enclosing function.
    scope.saw_direct_eval = true;
  }
  if (child.saw_arguments) {
    for (const IdentKey& key : child.argument_bindings) usage_data.count(key, false);
    // A function has its own `arguments`; an arrow function sees its
    // enclosing function's.
    if (kind == ScopeKind::Arrow) scope.saw_arguments = true;
  }
}

// An expression inside a declared pattern, such as a default value, is not part of the declared
// name. The flag is cleared so that patterns within it count as writes again.
void Analyzer::visit_expr(const Expr& e) {
  const bool saved = std::exchange(in_var_decl_name, false);
  kuv_visit::visit_expr(*this, e);
  if (const auto* id = as<Ident>(e)) add(id->to_id(), false);
  in_var_decl_name = saved;
}

// An identifier standing directly as a property is the shorthand `{a}`, which reads `a`.
void Analyzer::visit_prop(const Prop& p) {
  kuv_visit::visit_prop(*this, p);
  if (const auto* id = as<Ident>(p)) add(id->to_id(), false);
}

// Parameters and assignment patterns count as writes, while the names a variable declaration
// introduces do not: `let x = 1` adds no write for `x`.
void Analyzer::visit_pat(const Pat& p) {
  kuv_visit::visit_pat(*this, p);
  if (in_var_decl_name) return;
  if (const auto* id = as<BindingIdent>(p)) add(id->to_id(), true);
}

// The shorthand `{a = 1}` holds its name as a key and not as a nested pattern, so `visit_pat` does
// not see it and the write is added here.
void Analyzer::visit_assign_pat_prop(const AssignPatProp& p) {
  this->visit_opt_expr(p.value);
  add(p.key.to_id(), true);
}

// Only a plain name gets a site; a destructuring pattern has no single value to record. A
// declaration without an initializer is recorded with a null value.
void Analyzer::visit_var_declarator(const VarDeclarator& d) {
  if (const auto* id = as<BindingIdent>(d.name)) {
    usage_data.add_site(
        {.key = id->to_id(), .kind = Data::Site::Variable, .value = d.init ? &**d.init : nullptr});
  }
  const bool saved = std::exchange(in_var_decl_name, true);
  this->visit_pat(d.name);
  in_var_decl_name = false;
  this->visit_opt_expr(d.init);
  in_var_decl_name = saved;
}

void Analyzer::visit_ts_type_ann(const TsTypeAnn& t) {
  // An annotation is not part of the declared pattern it stands on: the
  // parameters of a function type in it are written like any parameter.
  const bool saved = std::exchange(in_var_decl_name, false);
  kuv_visit::visit_ts_type_ann(*this, t);
  in_var_decl_name = saved;
}

// With a plain name as target, `x = 1` adds one write, while `x += 1` adds a read and a write
// because it needs the old value. Other targets take the general walk, which reaches names in
// patterns through the pattern visitors.
void Analyzer::visit_assign_expr(const AssignExpr& a) {
  const Ident* target = a.left.as_ident();
  if (target == nullptr) {
    kuv_visit::visit_assign_expr(*this, a);
    return;
  }
  usage_data.add_site({.key = target->to_id(), .kind = Data::Site::Assignment, .value = &*a.right});
  if (a.op != AssignOp::Assign) add(target->to_id(), false);
  add(target->to_id(), true);
  this->visit_expr(*a.right);
}

void Analyzer::visit_call_expr(const CallExpr& c) {
  kuv_visit::visit_call_expr(*this, c);
  const auto* callee = as<Expr>(c.callee);
  if (callee == nullptr) return;
  const auto* id = as<Ident>(*callee);
  // Only a call through the plain name is a direct `eval`. Called in another way, as in `(0,
  // eval)(s)`, it runs in the global scope and does not see local bindings.
  if (id != nullptr && id->sym.view() == "eval") scope.saw_direct_eval = true;
}

template <class Body>
void Analyzer::declaration(const IdentKey& name, std::optional<IdentKey>& self, bool decorated,
                           bool top_level_function, Body&& body) {
  usage_data.declared(name, top_level_function);
  with_ast_path(name, [&] {
    // The previous name is saved because declarations nest. Inside the body, `add` ignores
    // references to `name` itself, so plain recursion does not keep a function alive.
    std::optional<IdentKey> saved = std::exchange(self, name);
    body();
    // Must come before the decorator read below, which `add` would otherwise drop as a
    // self-reference.
    self = std::move(saved);
    // Decorators receive the declaration: it is used even if nothing names it.
    if (decorated) add(name, false);
  });
}

void Analyzer::visit_fn_decl(const FnDecl& d) {
  usage_data.add_site({.key = d.ident.to_id(), .kind = Data::Site::Function});
  // The address comparison picks out the very declaration that is the module item; functions
  // nested in its body are visited here too but do not match.
  declaration(d.ident.to_id(), current_fn, !d.function->decorators.empty(),
              &d == top_level_function, [&] { this->visit_function(*d.function); });
}

void Analyzer::visit_class_decl(const ClassDecl& d) {
  usage_data.add_site({.key = d.ident.to_id(), .kind = Data::Site::Class, .class_ = &*d.class_});
  declaration(d.ident.to_id(), current_class, !d.class_->decorators.empty(), false,
              [&] { this->visit_class(*d.class_); });
}

// A function expression does not set `current_fn`, so calls to itself by its own name are counted
// like any other use.
void Analyzer::visit_fn_expr(const FnExpr& f) {
  kuv_visit::visit_fn_expr(*this, f);
  if (f.ident && !f.function->decorators.empty()) add(f.ident->to_id(), false);
}

void Analyzer::visit_class_expr(const ClassExpr& c) {
  kuv_visit::visit_class_expr(*this, c);
  if (c.ident && !c.class_->decorators.empty()) add(c.ident->to_id(), false);
}

// Parameters and their decorators are visited inside the function's scope, so an `eval` or
// `arguments` in a default value is noted for this function.
void Analyzer::visit_function(const Function& f) {
  with_scope(ScopeKind::Function, &f, nullptr, [&] {
    for (const Param& p : f.params) {
      this->visit_decorators(p.decorators);
      this->visit_pat(p.pat);
    }
    this->visit_decorators(f.decorators);
    if (f.body) this->visit_stmts(f.body->stmts);
    this->visit_opt_ts_type_param_decl(f.type_params);
    this->visit_opt_ts_type_ann(f.return_type);
  });
}

void Analyzer::visit_arrow_expr(const ArrowExpr& a) {
  with_scope(ScopeKind::Arrow, nullptr, &a, [&] {
    for (const Pat& p : a.params) this->visit_pat(p);
    this->visit_block_stmt_or_expr(a.body);
    this->visit_opt_ts_type_param_decl(a.type_params);
    this->visit_opt_ts_type_ann(a.return_type);
  });
}

// At module level these reads have no enclosing declaration and therefore make the names roots. An
// exported function in a cycle thus keeps the whole group from being discounted.
void Analyzer::visit_export_decl(const ExportDecl& d) {
  // Exported names are used from outside, before anything else is counted.
  if (const auto* fn = as<FnDecl>(d.decl)) {
    add(fn->ident.to_id(), false);
  } else if (const auto* cls = as<ClassDecl>(d.decl)) {
    add(cls->ident.to_id(), false);
  } else if (const auto* var = as<VarDecl>(d.decl)) {
    for (const VarDeclarator& declarator : var->decls) {
      for (const IdentKey& id : kuv_utils::find_pat_ids(declarator.name)) add(id, false);
    }
  }
  kuv_visit::visit_export_decl(*this, d);
}

// In `export { a as b }` only `a` is a use; the specifier is not walked further, so `b` is not
// counted.
void Analyzer::visit_export_named_specifier(const ExportNamedSpecifier& s) {
  if (const auto* orig = as<Ident>(s.orig)) add(orig->to_id(), false);
}

// A name used as a type counts as a read, just like a value.
void Analyzer::visit_ts_type_ref(const TsTypeRef& t) {
  if (const auto* name = as<Ident>(t.type_name)) add(name->to_id(), false);
  kuv_visit::visit_ts_type_ref(*this, t);
}

// `typeof v` in a type names the value `v`: printed, it must still be
// there. A qualified query reads nothing, as a qualified type name does.
void Analyzer::visit_ts_type_query(const TsTypeQuery& t) {
  if (const auto* entity = as<TsEntityName>(t.expr_name)) {
    if (const auto* name = as<Ident>(*entity)) add(name->to_id(), false);
  }
  kuv_visit::visit_ts_type_query(*this, t);
}

void Analyzer::visit_ts_fn_param(const TsFnParam& p) {
  kuv_visit::visit_ts_fn_param(*this, p);
  if (const auto* id = as<BindingIdent>(p)) add(id->to_id(), true);
}

// A parameter such as `private x` in a constructor holds its name directly and not in a `Pat`, so
// the write that `visit_pat` would add is made here.
void Analyzer::visit_ts_param_prop_param(const TsParamPropParam& p) {
  kuv_visit::visit_ts_param_prop_param(*this, p);
  if (const auto* id = as<BindingIdent>(p)) add(id->to_id(), true);
}

void Analyzer::visit_jsx_element_name(const JSXElementName& n) {
  if (const auto* id = as<Ident>(n)) {
    add(id->to_id(), false);
    return;
  }
  const auto* member = as<JSXMemberExpr>(n);
  if (member == nullptr) return;
  // For `<a.b.c>` the walk goes down the objects to the leftmost name, and only `a` is read.
  const JSXObject* object = &member->obj;
  while (const auto* inner = as<JSXMemberExpr>(*object)) object = &inner->obj;
  if (const auto* root = as<Ident>(*object)) add(root->to_id(), false);
}

Data analyze(const Module& module) {
  Data data;
  analyze_into(module, data);
  return data;
}

// Takes a `Data` that may hold an earlier analysis and clears it first, so one object can serve
// several runs.
void analyze_into(const Module& module, Data& data) {
  data.clear();
  Analyzer analyzer(data);
  for (const ModuleItem& item : module.body) {
    const auto* stmt = std::get_if<Stmt>(&item.base());
    const auto* decl = stmt != nullptr ? as<Decl>(*stmt) : nullptr;
    // Null for everything but a plain function statement. An exported function is not a `Stmt`
    // item, so it is declared as not top-level and `subtract_removed` will not remove it.
    analyzer.top_level_function = decl != nullptr ? as<FnDecl>(*decl) : nullptr;
    analyzer.visit_module_item(item);
  }
  // Has to wait for the whole module, since a later item may still refer to a group and keep it.
  data.subtract_cycles();
}

}  // namespace kuv_transforms_optimization::simplify::dce
