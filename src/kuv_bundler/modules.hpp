// The statements of one module being prepared, or of an entry and every
// module merged into it, kept per module until merging is done and
// `sort` puts them into one list in dependency order.
//
// Three groups of item lists, always visited in this order: the items to put
// before a module's own (`prepended_items`, per module), the modules' own
// items (`modules`, in the order added), and the items to put after a
// module's own (`appended_items`, per module). Per-module lists are kept in
// the order their modules were first given items, never in an order that
// hashing ids would give. Beside them: the file names of the modules merged
// into a module (`dep_names`), which merging records and planning reads, and
// the linker's context (`link_ctxt`) that marks the statements the linker
// made.
//
// Aliases `const local = other;` that preparation would write into a
// module's own items may be held beside them instead (`hold_aliases`): each
// records where in that module's list its statement would stand. Thousands
// of such statements were made only for the inliner to find and delete them,
// and the holes they left kept node regions alive at the bundle's peak.
// Every change of a list's length keeps the places right (`push_all`,
// `retain`); everything else that could reorder a list writes the held
// aliases as the statements first (`write_held_aliases`).
//
// One owner at a time; `par_visit_mut_with` alone spreads one container's
// lists over the pool.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_bundler/modules/module_order.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/ordered_map.hpp"
#include "kuv_common/span.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_bundler {

using ItemList = std::vector<kuv_ast::ModuleItem>;

// The alias `const target = value;` in the linker's context, held beside a
// module's own items: it stands before the item at index `before` (at the
// end when that is the list's length). Aliases at the same index keep the
// order they were made in.
struct HeldAlias {
  size_t before;
  kuv_ast::Ident value;
  Id target;
};

// File names of the modules merged into a module, by that module's id.
using DepNames = kuv_common::OrderedMap<ModuleId, std::vector<std::string>>;

class Modules {
 public:
  // No modules, no items, no names.
  static Modules empty(kuv_common::HygieneContext link_ctxt);
  // The one module `module` under `id`, nothing before or after it, and
  // `dep_names` as given.
  static Modules from(ModuleId id, kuv_ast::Module module, kuv_common::HygieneContext link_ctxt,
                      DepNames dep_names);

  // Takes over what `other` holds: its prepended and appended items go to
  // the end of this container's lists for the same ids (lists made as
  // needed), then each of its modules, in order, joins this container's
  // list, or, when a module with the same id is here already, only its
  // items go to the end of that module's. `other`'s `dep_names` are
  // dropped; this container's stay as they are.
  void push_all(Modules other);
  void add_dep(Modules other) { push_all(std::move(other)); }

  // How many lists of each group a container holds, and whether it holds
  // aliases; added up over containers that are to join one.
  struct Counts {
    size_t modules = 0;
    size_t prepended = 0;
    size_t appended = 0;
    bool held = false;
    Counts& operator+=(const Counts& other);
  };
  Counts counts() const;
  // Makes room for lists as many as `counts` says in all, so that pushing
  // containers with that many grows none of the lists of lists.
  void reserve(const Counts& counts);

  // Puts `item` after the items of module `id`. Items for a module that is
  // not in the list when `sort` runs are dropped.
  void append(ModuleId id, kuv_ast::ModuleItem item);
  // Puts `item` before the items of module `id` (behind its leading
  // directives once sorted), after the items prepended to it so far. Lost
  // like appended items.
  void prepend(ModuleId id, kuv_ast::ModuleItem item);

  // Calls `f(id, item)` for every item: the prepended lists, the modules'
  // items, then the appended lists. Held aliases are not items.
  template <class F>
  void for_each(F&& f) const {
    for (const auto& [id, items] : prepended_items_) {
      for (const kuv_ast::ModuleItem& item : items) f(id, item);
    }
    for (const auto& [id, module] : modules_) {
      for (const kuv_ast::ModuleItem& item : module.body) f(id, item);
    }
    for (const auto& [id, items] : appended_items_) {
      for (const kuv_ast::ModuleItem& item : items) f(id, item);
    }
  }
  // The same, with `held(id, alias)` called for each held alias where its
  // statement would stand among the module's items.
  template <class F, class G>
  void for_each_with_held(F&& f, G&& held) const {
    for (const auto& [id, items] : prepended_items_) {
      for (const kuv_ast::ModuleItem& item : items) f(id, item);
    }
    size_t index = 0;
    for (const auto& [id, module] : modules_) {
      interleave_held(
          module.body.size(), held_at(index++), [&](size_t at) { f(id, module.body[at]); },
          [&](const HeldAlias& alias) { held(id, alias); });
    }
    for (const auto& [id, items] : appended_items_) {
      for (const kuv_ast::ModuleItem& item : items) f(id, item);
    }
  }
  // Items are rewritten in place: held aliases keep their places.
  template <class F>
  void for_each_mut(F&& f) {
    for_each_list_in_place([&f](ModuleId id, ItemList& items) {
      for (kuv_ast::ModuleItem& item : items) f(id, item);
    });
  }
  // Calls `f(id, list)` for every list in the same order, for rewrites that
  // rebuild whole lists. Held aliases are written as statements first.
  template <class F>
  void for_each_list(F&& f) {
    write_held_aliases();
    for_each_list_in_place(std::forward<F>(f));
  }

  // Keeps only the items for which `keep(item)` is true, in every list; the
  // kept ones keep their order, and so do the held aliases among them.
  // `keep` takes the item as a non-const reference, after the module's id
  // if it asks for one, and may rewrite an item it keeps.
  template <class Keep>
  void retain(Keep&& keep) {
    for (auto [id, items] : prepended_items_) retain_list(id, items, nullptr, keep);
    size_t index = 0;
    for (auto [id, module] : modules_) retain_list(id, module.body, held_at(index++), keep);
    for (auto [id, items] : appended_items_) retain_list(id, items, nullptr, keep);
  }

  // Holds `aliases`, in order and with places in the present list of module
  // `id`'s own items, after any held for it so far.
  void hold_aliases(ModuleId id, std::vector<HeldAlias> aliases);
  bool holds_aliases() const;
  // Forgets the held aliases, for a caller that has taken in what they say.
  void drop_held_aliases() { held_aliases_.clear(); }
  // Writes every held alias into its module's list as the statement it
  // stands for, `const target = value;` marked with the link context, where
  // preparation would have put it; none is held afterwards.
  void write_held_aliases();

  // Replaces every item, in the order of `for_each`, by what
  // `folder.fold_module_item` makes of it; one folder sees them all.
  template <class F>
  void fold_with(F& folder) {
    for_each_mut([&folder](ModuleId, kuv_ast::ModuleItem& item) {
      item = kuv_visit::fold_with(std::move(item), folder);
    });
  }

  // Rewrites every list with a copy of `visitor` of its own
  // (`visit_mut_module_items`), the three groups as jobs of one pool scope
  // and each group's lists split in halves as joined jobs, all running with
  // the bundler's job state (one list alone is rewritten on the caller's
  // thread). An internal failure in a job is the error; the first in list
  // order is reported once all have finished.
  template <class V>
  kuv_common::Result<void> par_visit_mut_with(const V& visitor) {
    return par_for_each_list([&visitor](ItemList& items) {
      V own = visitor;
      own.visit_mut_module_items(items);
    });
  }

  // Orders everything into one module under `entry`: each module's
  // prepended items go in front of its items (after its leading
  // directives), its appended items after them, and the modules are put
  // together in the order of `order_modules` (modules/order_modules.hpp). Afterwards
  // the container holds that one module, no prepended or appended items,
  // and the same `dep_names`. Fails as `order_modules` does; the container
  // is then empty but for `dep_names`.
  kuv_common::Result<void> sort(ModuleId entry, const ModuleGraph& graph, const RunOrder& run);

  // The modules' items, concatenated in list order, as one module with an
  // empty span and no package line. Prepended and appended items and
  // `dep_names` are dropped: call `sort` first to keep the items, and read
  // `dep_names` before.
  kuv_ast::Module into_module() &&;

  // The modules' own items, without the held aliases.
  const kuv_common::OrderedMap<ModuleId, kuv_ast::Module>& modules() const { return modules_; }
  const kuv_common::OrderedMap<ModuleId, ItemList>& prepended_items() const {
    return prepended_items_;
  }
  const kuv_common::OrderedMap<ModuleId, ItemList>& appended_items() const {
    return appended_items_;
  }
  // Made when first asked for through a non-const container.
  DepNames& dep_names();
  const DepNames& dep_names() const;
  kuv_common::HygieneContext link_ctxt() const { return link_ctxt_; }

 private:
  explicit Modules(kuv_common::HygieneContext link_ctxt) : link_ctxt_(link_ctxt) {}

  kuv_common::Result<void> par_for_each_list(const std::function<void(ItemList&)>& job);

  // `retain` on one list, moving the places of `aliases` (held for that
  // list, or null) along with the items.
  template <class Keep>
  static void retain_list(ModuleId id, ItemList& items, std::vector<HeldAlias>* aliases,
                          Keep& keep) {
    auto kept_item = [&](kuv_ast::ModuleItem& item) -> bool {
      if constexpr (std::is_invocable_v<Keep&, ModuleId, kuv_ast::ModuleItem&>) {
        return keep(id, item);
      } else {
        return keep(item);
      }
    };
    size_t kept = 0;
    interleave_held(
        items.size(), aliases,
        [&](size_t i) {
          if (!kept_item(items[i])) return;
          if (kept != i) items[kept] = std::move(items[i]);
          ++kept;
        },
        [&](HeldAlias& alias) { alias.before = kept; });
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
  }

  // Walks a list of `size` items and the aliases held for it (or null) in
  // the order their statements would stand: `on_item(at)` for each index,
  // each held alias to `on_alias` before the item it stands before, those
  // standing at the end after the last item.
  template <class Aliases, class OnItem, class OnAlias>
  static void interleave_held(size_t size, Aliases* aliases, OnItem&& on_item,
                              OnAlias&& on_alias) {
    size_t next = 0;
    auto held_before = [&](size_t at) {
      if (aliases == nullptr) return;
      for (; next < aliases->size() && (*aliases)[next].before <= at; ++next) {
        on_alias((*aliases)[next]);
      }
    };
    for (size_t at = 0; at < size; ++at) {
      held_before(at);
      on_item(at);
    }
    held_before(size);
  }

  // The aliases held for the module at `index` of `modules_`; null when
  // there are none.
  std::vector<HeldAlias>* held_at(size_t index) {
    return index < held_aliases_.size() && !held_aliases_[index].empty() ? &held_aliases_[index]
                                                                         : nullptr;
  }
  const std::vector<HeldAlias>* held_at(size_t index) const {
    return const_cast<Modules*>(this)->held_at(index);
  }

  template <class F>
  void for_each_list_in_place(F&& f) {
    for (auto [id, items] : prepended_items_) f(id, items);
    for (auto [id, module] : modules_) f(id, module.body);
    for (auto [id, items] : appended_items_) f(id, items);
  }

  kuv_common::OrderedMap<ModuleId, kuv_ast::Module> modules_;
  kuv_common::OrderedMap<ModuleId, ItemList> prepended_items_;
  kuv_common::OrderedMap<ModuleId, ItemList> appended_items_;
  // Only an entry's container (or a wrapped module's) records names: the
  // map is made when first written, not in every prepared module's
  // container, thousands of which are held at once. Copied with its
  // container.
  struct OwnDepNames {
    std::unique_ptr<DepNames> names;
    OwnDepNames() = default;
    OwnDepNames(const OwnDepNames& other)
        : names(other.names ? std::make_unique<DepNames>(*other.names) : nullptr) {}
    OwnDepNames& operator=(const OwnDepNames& other) {
      if (this != &other) names = other.names ? std::make_unique<DepNames>(*other.names) : nullptr;
      return *this;
    }
    OwnDepNames(OwnDepNames&&) noexcept = default;
    OwnDepNames& operator=(OwnDepNames&&) noexcept = default;
  };
  OwnDepNames dep_names_;
  // By the index of their module in `modules_`, each module's in place
  // order; shorter than `modules_` when the last modules hold none. (A map
  // of its own cost every prepared module's container a hash table.)
  std::vector<std::vector<HeldAlias>> held_aliases_;
  kuv_common::HygieneContext link_ctxt_;
};

}  // namespace kuv_bundler
