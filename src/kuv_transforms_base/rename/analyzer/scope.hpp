// The scope tree of the rename analysis and the name choice over it.
//
// Each scope records the identifiers declared in it that may be renamed (in
// order of first declaration) and every identifier declared or used in it;
// after `prepare_renaming` the latter also holds those of all scopes below.
// The name choice then walks the tree from the root, parents before
// children, and gives each queued identifier the first candidate that is not
// avoided and that no identifier visible from its scope already received.
//
// Keys are interned names with their hygiene contexts: interned strings live
// as long as the process, so the tree and the maps stay valid after the
// syntax tree they were built from is dropped, and hashing or comparing a
// key never reads the text.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_ast/ident_key.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_transforms_base/rename/analyzer/reverse_map.hpp"

namespace kuv_transforms_base::rename::analyzer::scope {

// The key form of an interned string: identity equality, the precomputed
// hash, and no ownership to count.
struct FastJsWord {
  kuv_common::InternedStr word;

  static FastJsWord new_(kuv_common::InternedStr s) { return FastJsWord{s}; }
  kuv_common::InternedStr into_inner() const { return word; }
  bool operator==(const FastJsWord&) const = default;
};

// The key form of an identifier: its name's key form and its context.
inline std::pair<FastJsWord, kuv_common::HygieneContext> fast_id(const kuv_ast::IdentKey& id) {
  return {FastJsWord::new_(id.sym), id.ctxt};
}

enum class ScopeKind : uint8_t { Function, Block };

// Maps a renamed identifier to the name it was given.
using RenameMap = std::unordered_map<kuv_ast::IdentKey, kuv_common::InternedStr>;

// A renamer offers, for an identifier and a counter it advances, the next
// candidate name: `kuv_common::InternedStr new_name_for(const IdentKey&,
// size_t& counter)`.
template <class R>
concept Renamer = requires(R& r, const kuv_ast::IdentKey& id, size_t& n) {
  { r.new_name_for(id, n) } -> std::convertible_to<kuv_common::InternedStr>;
};

struct Scope {
  ScopeKind kind = ScopeKind::Function;
  std::unordered_set<kuv_ast::IdentKey> all_ids;
  std::vector<kuv_ast::IdentKey> rename_queue;
  std::vector<Scope> children;

  Scope() = default;
  explicit Scope(ScopeKind k) : kind(k) {}

  // Records a declaration here; queues it for renaming unless it is named
  // "arguments", already queued, or (with eval in reach) a binding made under
  // the top-level mark, which eval could name by its text.
  void add_decl(const kuv_ast::IdentKey& id, bool contains_eval,
                kuv_common::HygieneMark top_level_mark);
  // Folds every descendant's identifiers into its ancestors' `all_ids`.
  void prepare_renaming();
  // False when an identifier other than `id` that already received
  // `candidate` is declared or used in this scope or below.
  bool can_rename(const kuv_ast::IdentKey& id, kuv_common::InternedStr candidate,
                  const reverse_map::ReverseMap& reverse) const;

  template <Renamer R>
  void rename_in_normal_mode(R& renamer, RenameMap& rename_map, reverse_map::ReverseMap& reverse,
                             const std::unordered_set<kuv_common::InternedStr>& avoid_names);
};

bool is_eval_name(kuv_common::InternedStr name);
bool is_arguments_name(kuv_common::InternedStr name);

template <Renamer R>
void Scope::rename_in_normal_mode(R& renamer, RenameMap& rename_map,
                                  reverse_map::ReverseMap& reverse,
                                  const std::unordered_set<kuv_common::InternedStr>& avoid_names) {
  std::vector<kuv_ast::IdentKey> queue = std::move(rename_queue);
  rename_queue.clear();
  for (const kuv_ast::IdentKey& id : queue) {
    if (rename_map.contains(id)) continue;
    // Renaming `eval` would turn direct eval calls into indirect ones.
    if (is_eval_name(id.sym)) continue;
    size_t counter = 0;
    kuv_common::InternedStr chosen;
    while (true) {
      kuv_common::InternedStr candidate = renamer.new_name_for(id, counter);
      if (avoid_names.contains(candidate)) continue;
      if (!can_rename(id, candidate, reverse)) continue;
      chosen = candidate;
      break;
    }
    reverse.push_entry(chosen, id);
    rename_map.insert_or_assign(id, chosen);
  }
  for (Scope& child : children)
    child.rename_in_normal_mode(renamer, rename_map, reverse, avoid_names);
}

}  // namespace kuv_transforms_base::rename::analyzer::scope

template <>
struct std::hash<kuv_transforms_base::rename::analyzer::scope::FastJsWord> {
  size_t operator()(
      const kuv_transforms_base::rename::analyzer::scope::FastJsWord& w) const noexcept {
    return w.word.hash();
  }
};
