/*
 * Gathers the item lists of many modules, merges containers of them, and at the end turns them
 * into one module. Lists are joined by moving items. Held aliases lie in slots numbered by their
 * module's position in `modules_`, with places that count that module's own items, so merging has
 * to shift them along with the lists. Sorting, flattening and the parallel rewrite write them out
 * as statements first, because their places would no longer hold once lists are joined or rebuilt.
 */
#include "kuv_bundler/modules.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

#include "kuv_bundler/job_state.hpp"
#include "kuv_bundler/modules/order_modules.hpp"
#include "kuv_bundler/util.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_bundler {

namespace par = kuv_common::parallel;

namespace {

void append_items(ItemList& to, ItemList from) {
  // An empty destination takes over the source's buffer, so the first list to arrive costs no move
  // per item.
  if (to.empty()) {
    to = std::move(from);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// The lists in halves, each half a joined job, down to one list a job.
kuv_common::Result<void> visit_lists_in_halves(std::span<ItemList* const> lists,
                                               const std::function<void(ItemList&)>& job) {
  if (lists.empty()) return {};
  if (lists.size() == 1) {
    job(*lists.front());
    return {};
  }
  // Five lists split into two and three. With at least two lists neither half is empty, so the
  // recursion ends at single lists.
  const size_t half = lists.size() / 2;
  auto joined =
      par::fork_join<JobState>([&] { return visit_lists_in_halves(lists.first(half), job); },
                               [&] { return visit_lists_in_halves(lists.subspan(half), job); });
  if (!joined) return kuv_common::fail(std::move(joined).error());
  return {};
}

}  // namespace

Modules Modules::empty(kuv_common::HygieneContext link_ctxt) { return Modules(link_ctxt); }

Modules Modules::from(ModuleId id, kuv_ast::Module module, kuv_common::HygieneContext link_ctxt,
                      DepNames dep_names) {
  Modules modules(link_ctxt);
  modules.modules_.insert(id, std::move(module));
  // Assigning only when there are names keeps the map unmade for a module that has none.
  if (!dep_names.empty()) modules.dep_names() = std::move(dep_names);
  return modules;
}

DepNames& Modules::dep_names() {
  if (!dep_names_.names) dep_names_.names = std::make_unique<DepNames>();
  return *dep_names_.names;
}

const DepNames& Modules::dep_names() const {
  // Readers of a container without names share this one empty map, since a const call cannot make
  // its own.
  static const DepNames kNone;
  return dep_names_.names ? *dep_names_.names : kNone;
}

void Modules::push_all(Modules other) {
  for (auto [id, items] : other.prepended_items_) {
    append_items(prepended_items_.entry(id), std::move(items));
  }
  for (auto [id, items] : other.appended_items_) {
    append_items(appended_items_.entry(id), std::move(items));
  }
  // Counts along with `other.modules_`, because `other`'s aliases are found by position there and
  // not by id.
  size_t index = 0;
  for (auto [id, module] : other.modules_) {
    std::vector<HeldAlias>* held = other.held_at(index++);
    // Held aliases move by the length of the list the module's items join.
    size_t offset = 0;
    if (kuv_ast::Module* present = modules_.find(id)) {
      // Has to be read before the append. With three items present, an alias of the incoming
      // module at place 1 moves to place 4.
      offset = present->body.size();
      append_items(present->body, std::move(module.body));
    } else {
      modules_.insert(id, std::move(module));
    }
    if (held == nullptr) continue;
    for (HeldAlias& alias : *held) alias.before += offset;
    // The module must be in `modules_` by now, as its slot is looked up there. Aliases held
    // earlier have places up to the old length, and the shifted ones start at it, so the joined
    // list stays in place order.
    hold_aliases(id, std::move(*held));
  }
}

Modules::Counts& Modules::Counts::operator+=(const Counts& other) {
  modules += other.modules;
  prepended += other.prepended;
  appended += other.appended;
  held = held || other.held;
  return *this;
}

Modules::Counts Modules::counts() const {
  return Counts{.modules = modules_.size(),
                .prepended = prepended_items_.size(),
                .appended = appended_items_.size(),
                .held = holds_aliases()};
}

void Modules::reserve(const Counts& counts) {
  modules_.reserve(counts.modules);
  prepended_items_.reserve(counts.prepended);
  appended_items_.reserve(counts.appended);
  // Slots go by module position, so the room needed is the number of modules, not of aliases.
  if (counts.held) held_aliases_.reserve(counts.modules);
}

void Modules::hold_aliases(ModuleId id, std::vector<HeldAlias> aliases) {
  // Returning before the lookup lets an empty list pass even for a module that is not here.
  if (aliases.empty()) return;
  const std::optional<size_t> index = modules_.index_of(id);
  if (!index) {
    kuv_common::internal_failure("aliases held for module " + id.display() + ", which is not here");
  }
  // Slots are made only up to the module that needs one: for index 4 with two slots present, the
  // vector grows to five, the new ones before it empty.
  if (held_aliases_.size() <= *index) held_aliases_.resize(*index + 1);
  std::vector<HeldAlias>& held = held_aliases_[*index];
  if (held.empty()) {
    held = std::move(aliases);
  } else {
    held.insert(held.end(), std::make_move_iterator(aliases.begin()),
                std::make_move_iterator(aliases.end()));
  }
}

bool Modules::holds_aliases() const {
  // Slots may exist and be empty, so their number alone does not answer this.
  return std::ranges::any_of(held_aliases_,
                             [](const std::vector<HeldAlias>& held) { return !held.empty(); });
}

void Modules::write_held_aliases() {
  for (size_t index = 0; index < held_aliases_.size(); ++index) {
    std::vector<HeldAlias>& aliases = held_aliases_[index];
    if (aliases.empty()) continue;
    ItemList& body = modules_.value_at(index).body;
    ItemList written;
    written.reserve(body.size() + aliases.size());
    // With two items and aliases at places 0 and 2, the result is alias, item 0, item 1, alias.
    // Items are moved out one by one, and the old body is replaced afterwards.
    interleave_held(
        body.size(), &aliases, [&](size_t at) { written.push_back(std::move(body[at])); },
        [&](const HeldAlias& alias) {
          written.push_back(into_module_item(assign_to(alias.value, alias.target), link_ctxt_));
        });
    body = std::move(written);
  }
  // Without this a second call would write the same statements again.
  held_aliases_.clear();
}

void Modules::append(ModuleId id, kuv_ast::ModuleItem item) {
  appended_items_.entry(id).push_back(std::move(item));
}

void Modules::prepend(ModuleId id, kuv_ast::ModuleItem item) {
  prepended_items_.entry(id).push_back(std::move(item));
}

kuv_common::Result<void> Modules::sort(ModuleId entry, const ModuleGraph& graph,
                                       const RunOrder& run) {
  // Must precede the joining below: places count the module's own items only, and prepended items
  // would shift them.
  write_held_aliases();
  // Taking the modules out leaves `modules_` empty, so that the merged module is the only one
  // there on success and none remains on failure.
  kuv_common::OrderedMap<ModuleId, kuv_ast::Module> modules = std::exchange(modules_, {});
  for (auto [id, module] : modules) {
    if (ItemList* items = prepended_items_.find(id)) {
      kuv_utils::prepend_stmts(module.body, std::exchange(*items, {}));
    }
    if (ItemList* items = appended_items_.find(id)) {
      append_items(module.body, std::exchange(*items, {}));
    }
  }
  // Items kept for modules that are not in the list go here.
  prepended_items_.clear();
  appended_items_.clear();

  auto items = order_modules(link_ctxt_, entry, modules, graph, run);
  if (!items) return kuv_common::fail(std::move(items).error());
  modules_.insert(entry, kuv_ast::Module{.span = {}, .body = std::move(*items), .package = {}});
  return {};
}

kuv_ast::Module Modules::into_module() && {
  // Needed here too for a container that was never sorted, or its held aliases would be lost with
  // it.
  write_held_aliases();
  ItemList body;
  for (auto [id, module] : modules_) append_items(body, std::move(module.body));
  return kuv_ast::Module{.span = {}, .body = std::move(body), .package = {}};
}

kuv_common::Result<void> Modules::par_for_each_list(const std::function<void(ItemList&)>& job) {
  // The jobs may change the length of a list, after which a held place could point at the wrong
  // item.
  write_held_aliases();
  // The groups stand in visiting order and hold pointers into the container, which gains and loses
  // no list while the jobs run.
  std::array<std::vector<ItemList*>, 3> groups;
  for (auto [id, items] : prepended_items_) groups[0].push_back(&items);
  for (auto [id, module] : modules_) groups[1].push_back(&module.body);
  for (auto [id, items] : appended_items_) groups[2].push_back(&items);
  // One list alone (a bundle of one module) is rewritten on the caller's
  // thread: there is nothing to share out, and the hand-off would cost more
  // than a small module's rewrite.
  size_t lists = 0;
  // Once the count is one, this is that single list, whichever group it came from.
  ItemList* last = nullptr;
  for (const std::vector<ItemList*>& group : groups) {
    lists += group.size();
    if (!group.empty()) last = group.back();
  }
  if (lists == 1) {
    auto done = par::run_here<JobState>([&] { job(*last); });
    if (!done) return kuv_common::fail(std::move(done).error());
    return {};
  }
  return par::task_scope<JobState>([&](par::TaskScope<JobState>& scope) {
    for (const std::vector<ItemList*>& group : groups) {
      // The jobs refer to `groups` and `job` on this stack frame, which stays alive because the
      // scope waits for them. An empty group's job returns at once, so a container without lists
      // succeeds.
      scope.spawn([&group, &job] { return visit_lists_in_halves(group, job); });
    }
  });
}

}  // namespace kuv_bundler
