/*
 * Answers which member a class inherits under a given text, from an index of the module built once
 * and kept between questions. The walk collects class bindings and aliases into a name table,
 * which is then resolved into parent links, numbered in pre-order and turned into one list of
 * declaring classes per text. The steps of the build depend on that order, since each reads what
 * the one before filled. A question first finds where the class's ancestors are held, then either
 * searches the lists by pre-order number or looks in a table of members made for that class alone.
 */
#include "kuv_transforms_base/rename/analyzer/heritage.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <unordered_set>

#include "kuv_transforms_base/rename/analyzer/analyzer.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_base::rename::analyzer {

using namespace kuv_ast;

namespace {

// The result refers into the tree passed in, at the first expression that is not a parenthesis:
// `((A))` gives `A`.
const Expr& without_parens(const Expr& e) {
  const Expr* at = &e;
  while (const auto* p = std::get_if<ParenExpr>(&at->base())) at = p->expr.get();
  return *at;
}

// Every binding of the module that names a class or copies another name,
// in nested scopes too: a class declared in a function may extend one
// declared beside it.
class Index : public kuv_visit::VisitSkipAllTypes<Index> {
 public:
  using Named = std::pair<IdentKey, const Class*>;
  // The class pointers borrow from the module and later serve as map keys, so the tree must
  // neither move nor change.
  std::vector<Named> classes;
  std::vector<std::pair<IdentKey, IdentKey>> aliases;

  void visit_class_decl(const ClassDecl& d) {
    classes.emplace_back(d.ident.to_id(), d.class_.get());
    kuv_visit::visit_class_decl(*this, d);
  }
  void visit_class_expr(const ClassExpr& e) {
    if (e.ident) classes.emplace_back(e.ident->to_id(), e.class_.get());
    kuv_visit::visit_class_expr(*this, e);
  }
  void visit_var_declarator(const VarDeclarator& d) {
    const auto* name = std::get_if<BindingIdent>(&d.name.base());
    if (name != nullptr && d.init) {
      const Expr& init = without_parens(**d.init);
      if (const auto* c = std::get_if<ClassExpr>(&init.base())) {
        classes.emplace_back(name->id.to_id(), c->class_.get());
      } else if (const auto* id = std::get_if<Ident>(&init.base())) {
        aliases.emplace_back(name->id.to_id(), id->to_id());
      }
    }
    // The walk goes on into the initializer, so `const A = class B {}` records the same class
    // twice, under `A` and under `B`.
    kuv_visit::visit_var_declarator(*this, d);
  }
};

}  // namespace

void Heritage::index() {
  indexed_ = true;
  Index index;
  index.visit_module(module_);
  // A name bound more than once gathers several entries under one key, which `superclass` reports
  // as Several.
  for (const auto& [key, cls] : index.classes) named_[key].push_back(Named{cls, key.sym, {}});
  for (const auto& [key, target] : index.aliases) named_[key].push_back(Named{nullptr, {}, target});

  for (const auto& [key, cls] : index.classes) {
    // A class recorded under two names still gets one node; the second insertion fails and adds
    // nothing.
    if (node_of_.try_emplace(cls, static_cast<uint32_t>(nodes_.size())).second) {
      nodes_.push_back(Node{cls, kNone, {}, kNone, kNone});
    }
  }
  // A class that extends one class alone hangs under it; one that extends
  // none is a root. One that extends a name of several classes, or itself,
  // is neither, and neither is anything below it or on a cycle: no walk
  // from the roots reaches them.
  const auto count = static_cast<uint32_t>(nodes_.size());
  std::vector<uint32_t> roots;
  child_starts_.assign(count + 1, 0);
  for (uint32_t i = 0; i < count; ++i) {
    const Superclass s = superclass(*nodes_[i].cls);
    // None also covers an `extends` clause that is not a plain name or that leads to no class of
    // the module, so such a class is a root too.
    if (s.kind == Superclass::Kind::None) {
      roots.push_back(i);
    } else if (s.kind == Superclass::Kind::One && s.cls != nodes_[i].cls) {
      // The lookup cannot fail: `superclass` takes its classes from `named_`, and each class there
      // was given a node above.
      nodes_[i].parent = node_of_.at(s.cls);
      nodes_[i].via = s.name;
      ++child_starts_[nodes_[i].parent + 1];
    }
  }
  for (uint32_t i = 0; i < count; ++i) child_starts_[i + 1] += child_starts_[i];
  children_.resize(child_starts_[count]);
  {
    // The running positions are a copy because `child_starts_` must keep the range bounds. If
    // nodes 1 and 2 extend node 0 of three, the starts are 0, 2, 2, 2 and the children 1, 2.
    std::vector<uint32_t> fill(child_starts_.begin(), child_starts_.end() - 1);
    for (uint32_t i = 0; i < count; ++i) {
      if (nodes_[i].parent != kNone) children_[fill[nodes_[i].parent]++] = i;
    }
  }
  std::vector<uint32_t> order;
  std::vector<std::pair<uint32_t, uint32_t>> stack;
  for (uint32_t root : roots) {
    nodes_[root].pre = static_cast<uint32_t>(order.size());
    order.push_back(root);
    stack.emplace_back(root, child_starts_[root]);
    while (!stack.empty()) {
      auto& [node, at] = stack.back();
      if (at == child_starts_[node + 1]) {
        nodes_[node].end = static_cast<uint32_t>(order.size());
        stack.pop_back();
        continue;
      }
      // The child is copied and the position advanced before the push below, which may move the
      // stack's storage and leave both references dangling.
      const uint32_t child = children_[at++];
      nodes_[child].pre = static_cast<uint32_t>(order.size());
      order.push_back(child);
      stack.emplace_back(child, child_starts_[child]);
    }
  }
  for (uint32_t node : order) {
    for (kuv_common::InternedStr text : class_member_names(*nodes_[node].cls)) {
      std::vector<uint32_t>& list = declaring_[text].nodes;
      // Nodes are taken one at a time, so comparing with the last entry is enough to keep a class
      // that holds a text twice from being listed twice.
      if (list.empty() || list.back() != node) list.push_back(node);
    }
  }
}

// Reads `named_`, so the index must have been filled first. Aliases are followed until a class, an
// undeclared name or a name with several bindings ends the chain.
Heritage::Superclass Heritage::superclass(const Class& c) const {
  if (!c.super_class) return {};
  const auto* id = std::get_if<Ident>(&without_parens(**c.super_class).base());
  if (id == nullptr) return {};
  IdentKey key = id->to_id();
  // Aliases that copy each other in a ring name no class; a chain of them
  // without one is no longer than the bindings there are.
  for (size_t steps = 0; steps <= named_.size(); ++steps) {
    auto found = named_.find(key);
    if (found == named_.end()) return {};
    if (found->second.size() != 1) return Superclass{Superclass::Kind::Several, nullptr, {}};
    const Named& named = found->second.front();
    if (named.cls != nullptr) return Superclass{Superclass::Kind::One, named.cls, named.name};
    key = named.alias;
  }
  return {};
}

Heritage::Start Heritage::start(const Class& c) {
  if (!c.super_class) return {};
  if (!indexed_) index();
  // A class with a node but no pre-order number is outside the forest, so its members are listed
  // instead.
  if (auto at = node_of_.find(&c); at != node_of_.end()) {
    const Node& node = nodes_[at->second];
    if (node.pre != kNone) return Start{node.parent, node.via, nullptr};
    return Start{kNone, {}, &listed(c)};
  }
  auto [at, added] = superclasses_.try_emplace(&c);
  if (added) at->second = superclass(c);
  const Superclass& s = at->second;
  if (s.kind == Superclass::Kind::None) return {};
  if (s.kind == Superclass::Kind::One) {
    const uint32_t parent = node_of_.at(s.cls);
    // A parent without a number has no place in the forest either, so this case falls through to
    // the list, as Several does.
    if (nodes_[parent].pre != kNone) return Start{parent, s.name, nullptr};
  }
  return Start{kNone, {}, &listed(c)};
}

const std::unordered_map<kuv_common::InternedStr, scope::MemberText>& Heritage::listed(
    const Class& c) {
  // The reference handed out stays valid as more classes are added, since an unordered map does
  // not move its elements when it grows.
  auto [at, added] = listed_.try_emplace(&c);
  if (!added) return at->second;
  std::unordered_map<kuv_common::InternedStr, scope::MemberText>& members = at->second;
  std::unordered_set<const Class*> seen_classes{&c};
  std::unordered_set<IdentKey> seen_names;
  std::deque<IdentKey> pending;
  auto extend = [&](const Class& cls) {
    if (!cls.super_class) return;
    if (const auto* id = std::get_if<Ident>(&without_parens(**cls.super_class).base())) {
      pending.push_back(id->to_id());
    }
  };
  extend(c);
  while (!pending.empty()) {
    const IdentKey key = pending.front();
    pending.pop_front();
    if (!seen_names.insert(key).second) continue;
    auto found = named_.find(key);
    if (found == named_.end()) continue;
    for (const Named& named : found->second) {
      if (named.cls == nullptr) {
        pending.push_back(named.alias);
        continue;
      }
      if (!seen_classes.insert(named.cls).second) continue;
      for (kuv_common::InternedStr text : class_member_names(*named.cls)) {
        // The first insertion wins, so a text keeps the class met earliest in the walk.
        members.try_emplace(text, scope::MemberText{text, true, named.name});
      }
      extend(*named.cls);
    }
  }
  return members;
}

uint32_t Heritage::nearest(Declaring& d, uint32_t node) {
  // Empty means not built yet: a text's list holds at least one node, so a finished sweep leaves
  // entries.
  if (d.innermost.empty()) {
    // The subtrees of one text's classes nest or keep apart; a sweep in
    // pre-order, with the open ones on a stack, marks where each innermost
    // one begins and where the one around it takes over again.
    std::vector<uint32_t> open;
    auto close = [&] {
      const uint32_t end = nodes_[open.back()].end;
      open.pop_back();
      d.innermost.emplace_back(end, open.empty() ? kNone : open.back());
    };
    for (uint32_t n : d.nodes) {
      while (!open.empty() && nodes_[open.back()].end <= nodes_[n].pre) close();
      open.push_back(n);
      // With A covering [0, 5) and B inside it covering [2, 4), the entries become (0, A), (2, B),
      // (4, A), (5, none); number 3 then finds B and number 4 finds A.
      d.innermost.emplace_back(nodes_[n].pre, n);
    }
    while (!open.empty()) close();
  }
  const uint32_t pre = nodes_[node].pre;
  // Where entries share a number, the search lands on the last of them, which is the one that
  // holds: a subtree ending where another begins gives way to it.
  auto after = std::upper_bound(d.innermost.begin(), d.innermost.end(), pre,
                                [](uint32_t at, const auto& entry) { return at < entry.first; });
  return after == d.innermost.begin() ? kNone : std::prev(after)->second;
}

std::optional<scope::MemberText> Heritage::inherited(const Class& c, kuv_common::InternedStr text) {
  const Start from = start(c);
  if (from.listed != nullptr) {
    auto found = from.listed->find(text);
    if (found == from.listed->end()) return std::nullopt;
    return found->second;
  }
  if (from.parent == kNone) return std::nullopt;
  auto found = declaring_.find(text);
  if (found == declaring_.end()) return std::nullopt;
  const uint32_t declares = nearest(found->second, from.parent);
  if (declares == kNone) return std::nullopt;
  // The name the declaring class is reached by is the one its child on the
  // way down to `c` extends it by.
  kuv_common::InternedStr name = from.via;
  if (declares != from.parent) {
    // Siblings are stored in pre-order, so the last child numbered no higher than the parent is
    // the one whose subtree holds it: with children at 1, 4 and 7 and the parent at 5, that is 4.
    // One exists because `declares` is a proper ancestor here.
    const auto first = children_.begin() + child_starts_[declares];
    const auto last = children_.begin() + child_starts_[declares + 1];
    const uint32_t pre = nodes_[from.parent].pre;
    auto after = std::upper_bound(
        first, last, pre, [&](uint32_t at, uint32_t child) { return at < nodes_[child].pre; });
    name = nodes_[*std::prev(after)].via;
  }
  return scope::MemberText{text, true, name};
}

}  // namespace kuv_transforms_base::rename::analyzer
