// The scope tree of the rename analysis and the name choice over it.
//
// Each scope records the identifiers declared in it that may be renamed (in
// order of first declaration) and every identifier declared or used in it;
// `prepare_renaming` numbers the tree so that what a scope and all scopes
// below it hold can be asked without gathering it (see `Reach`).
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
#include <memory>
#include <optional>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_ast/ident_key.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_utils/key_set.hpp"
#include "kuv_visit/scope.hpp"

namespace kuv_ast {
struct Class;
}

namespace kuv_transforms_base::rename::analyzer {
class Heritage;
}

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

// Of the kinds of scope, the analysis tells blocks from functions.
using kuv_visit::ScopeKind;

// Maps a renamed identifier to the name it was given.
using RenameMap = std::unordered_map<kuv_ast::IdentKey, kuv_common::InternedStr>;

// A renamer offers, for an identifier and a counter it advances, the next
// candidate name: `kuv_common::InternedStr new_name_for(const IdentKey&,
// size_t& counter)`.
template <class R>
concept Renamer = requires(R& r, const kuv_ast::IdentKey& id, size_t& n) {
  { r.new_name_for(id, n) } -> std::convertible_to<kuv_common::InternedStr>;
};

// Where identifiers are recorded in a prepared scope tree, and which scopes
// hold an identifier that has received a given name. Scopes are numbered in
// pre-order, so a scope's subtree is one range of numbers: "is `x` recorded
// in this scope or below" is a search in x's sorted numbers, and "does an
// identifier that received `n` live there" a search in n's, without copying
// every identifier into every ancestor.
//
// Both tables are flat: identifiers and names are found through one
// open-addressing index each, and every identifier's numbers sit in one
// shared array, grouped once the numbering is done. Building the index of a
// large module then costs a handful of allocations instead of one node and
// one list per identifier, and dropping it as many frees. Nothing here is
// iterated to decide a name: the tables are only asked.
class Reach {
 public:
  // Whether `id` is recorded in a scope numbered in [first, last).
  bool recorded_in(const kuv_ast::IdentKey& id, uint32_t first, uint32_t last) const;
  // Whether an identifier that received `name` is recorded in [first, last).
  bool given_in(kuv_common::InternedStr name, uint32_t first, uint32_t last) const;
  // `id` received `name`.
  void give(kuv_common::InternedStr name, const kuv_ast::IdentKey& id);

 private:
  friend struct Scope;
  // While numbering: `id` is recorded in the scope numbered `scope`, which
  // is no lower than any number recorded before.
  void record(const kuv_ast::IdentKey& id, uint32_t scope);
  // After numbering: groups the recorded numbers by identifier.
  void seal();
  // The position of `id` in `ids_`, if it is recorded anywhere.
  std::optional<uint32_t> find_id(const kuv_ast::IdentKey& id) const;

  kuv_utils::SlotIndex id_index_;
  std::vector<kuv_ast::IdentKey> ids_;
  // While numbering: per identifier, the last scope it was recorded in (an
  // identifier met twice in one scope is numbered once); then reused as the
  // fill cursors of `seal`.
  std::vector<uint32_t> last_scope_;
  // While numbering: (identifier position, scope number), in numbering order.
  std::vector<std::pair<uint32_t, uint32_t>> recorded_;
  // After `seal`: identifier i's scope numbers, ascending, are
  // scopes_[starts_[i] .. starts_[i + 1]).
  std::vector<uint32_t> starts_;
  std::vector<uint32_t> scopes_;
  // Per name given: the numbers of the scopes that hold an identifier that
  // received it, ascending and without repeats.
  kuv_utils::SlotIndex name_index_;
  std::vector<kuv_common::InternedStr> names_;
  std::vector<std::vector<uint32_t>> given_;
  std::vector<uint32_t> merged_;
};

// A text one of a class's members holds, and where that member is declared.
struct MemberText {
  kuv_common::InternedStr text;
  // Set for a member the class inherits; `declared_in` is then the name of
  // the class that declares it (empty if that class has none).
  bool inherited = false;
  kuv_common::InternedStr declared_in;
};

// Where bare names are read inside class bodies. Kotlin and Swift bind a
// bare name read in a class body to a member of that class (its own or one
// it inherits), or of a class around it, before any binding outside the
// class; the source's names never do. A binding declared outside a class and
// read inside it must therefore hold no text that one of the class's members
// holds. Each class met is listed with its member texts, and each such
// binding with the classes it is read in. A class's own members are listed
// with it; those it inherits are asked of the heritage when a text is.
class MemberReads {
 public:
  // A read whose binding's own text is a member of the class read in.
  struct Capture {
    kuv_ast::IdentKey id;
    kuv_common::InternedStr member_of;  // the class's name; empty if it has none
    kuv_common::BytePosition at;        // the read
    MemberText member;                  // the member holding the text
  };

  // Lists a class with the texts of its own members and, with `heritage`,
  // where to ask for those it inherits; returns its number.
  uint32_t add_class(const std::vector<MemberText>& members, kuv_common::InternedStr name,
                     const kuv_ast::Class& cls, Heritage* heritage);
  // `id`, declared outside class `cls`, is read in it at `at`.
  void read(const kuv_ast::IdentKey& id, uint32_t cls, kuv_common::BytePosition at);
  // Whether a member of a class that reads `id` holds `candidate`.
  bool forbids(const kuv_ast::IdentKey& id, kuv_common::InternedStr candidate) const;
  // The first read of each binding whose own text is taken by a member, in
  // the order found.
  const std::vector<Capture>& captures() const { return captures_; }
  bool empty() const { return read_in_.empty(); }

 private:
  struct Class {
    // Per text, the own member that holds it: the first listed.
    std::unordered_map<kuv_common::InternedStr, MemberText> members;
    kuv_common::InternedStr name;
    const kuv_ast::Class* cls = nullptr;
    Heritage* heritage = nullptr;
  };
  // The member of class `cls` holding `text`: its own, else the first it
  // inherits.
  std::optional<MemberText> member(uint32_t cls, kuv_common::InternedStr text) const;
  std::vector<Class> classes_;
  // Per binding, the numbers of the classes it is read in (a class is
  // listed once per run of reads).
  std::unordered_map<kuv_ast::IdentKey, std::vector<uint32_t>> read_in_;
  std::unordered_set<kuv_ast::IdentKey> captured_;
  std::vector<Capture> captures_;
};

struct Scope {
  ScopeKind kind = ScopeKind::Function;
  // The identifiers declared or used in this scope itself, in the order met
  // (an identifier met again is listed again: appending is all the walk
  // pays, and `prepare_renaming` reads the list once).
  std::vector<kuv_ast::IdentKey> all_ids;
  // The identifiers declared here, in order of first declaration; one
  // declared again is listed again, and the name choice passes over every
  // listing after the first, which finds it named already. Nothing to look
  // up per declaration, and nothing per scope to build and free.
  std::vector<kuv_ast::IdentKey> rename_queue;
  std::vector<Scope> children;
  // Set by `prepare_renaming` on the root: the pre-order numbers of this
  // scope and one past its last descendant, and the tree's index.
  uint32_t first = 0;
  uint32_t last = 0;
  const Reach* reach = nullptr;

  Scope() = default;
  explicit Scope(ScopeKind k) : kind(k) {}

  // Records a declaration here; queues it for renaming unless it is named
  // "arguments" or (with eval in reach) a binding made under the top-level
  // mark, which eval could name by its text.
  void add_decl(const kuv_ast::IdentKey& id, bool contains_eval,
                kuv_common::HygieneMark top_level_mark);
  // Numbers the tree and indexes where each identifier is recorded. Called
  // on the root, once the tree is complete.
  void prepare_renaming();
  // Whether `id` is declared or used in this scope or below.
  bool reaches(const kuv_ast::IdentKey& id) const;
  // The index of a prepared root, where the name choice records the names
  // it gives.
  Reach& tree_reach() { return *owned_reach_; }
  // False when an identifier other than `id` that already received
  // `candidate` is declared or used in this scope or below.
  bool can_rename(const kuv_ast::IdentKey& id, kuv_common::InternedStr candidate) const;

  // Gives each queued identifier a name; with `member_reads`, none takes a
  // text that a member of a class reading it holds.
  template <Renamer R>
  void rename_in_normal_mode(R& renamer, RenameMap& rename_map,
                             const std::unordered_set<kuv_common::InternedStr>& avoid_names,
                             const MemberReads* member_reads = nullptr);

 private:
  uint32_t number(uint32_t next, Reach& reach);
  template <Renamer R>
  void rename_tree(R& renamer, RenameMap& rename_map,
                   const std::unordered_set<kuv_common::InternedStr>& avoid_names, Reach& reach,
                   const MemberReads* member_reads);

  std::unique_ptr<Reach> owned_reach_;
};

bool is_eval_name(kuv_common::InternedStr name);
bool is_arguments_name(kuv_common::InternedStr name);

template <Renamer R>
void Scope::rename_in_normal_mode(R& renamer, RenameMap& rename_map,
                                  const std::unordered_set<kuv_common::InternedStr>& avoid_names,
                                  const MemberReads* member_reads) {
  if (owned_reach_ == nullptr) prepare_renaming();
  if (member_reads != nullptr && member_reads->empty()) member_reads = nullptr;
  rename_tree(renamer, rename_map, avoid_names, *owned_reach_, member_reads);
}

template <Renamer R>
void Scope::rename_tree(R& renamer, RenameMap& rename_map,
                        const std::unordered_set<kuv_common::InternedStr>& avoid_names,
                        Reach& tree_reach, const MemberReads* member_reads) {
  std::vector<kuv_ast::IdentKey> queue = std::move(rename_queue);
  rename_queue.clear();
  // Where the candidates follow from the text alone, a search for a text
  // this scope searched before starts where that one ended: every candidate
  // it passed over was avoided or held in this scope's range, and both stay
  // so (the avoided names are fixed, and names given are never taken back).
  // Bindings of one text merged into one scope then cost one search between
  // them, not one each from the start.
  constexpr bool kResume = requires { requires R::kCandidatesFollowText; };
  std::unordered_map<kuv_common::InternedStr, size_t> resume;
  for (const kuv_ast::IdentKey& id : queue) {
    // Named already: here, when it was declared twice, or in a scope above.
    if (rename_map.contains(id)) continue;
    // Renaming `eval` would turn direct eval calls into indirect ones.
    if (is_eval_name(id.sym)) continue;
    size_t counter = 0;
    if constexpr (kResume) {
      if (auto at = resume.find(id.sym); at != resume.end()) counter = at->second;
    }
    kuv_common::InternedStr chosen;
    while (true) {
      [[maybe_unused]] const size_t tried = counter;
      kuv_common::InternedStr candidate = renamer.new_name_for(id, counter);
      if (avoid_names.contains(candidate)) continue;
      if (!can_rename(id, candidate)) continue;
      // A member name is avoided for this binding alone; a later search of
      // the same text that resumes past it may leave it unused, which costs
      // a higher number and no clash.
      if (member_reads != nullptr && member_reads->forbids(id, candidate)) continue;
      chosen = candidate;
      if constexpr (kResume) {
        if (tried != 0) resume.insert_or_assign(id.sym, tried);
      }
      break;
    }
    tree_reach.give(chosen, id);
    rename_map.insert_or_assign(id, chosen);
  }
  for (Scope& child : children)
    child.rename_tree(renamer, rename_map, avoid_names, tree_reach, member_reads);
}

}  // namespace kuv_transforms_base::rename::analyzer::scope

template <>
struct std::hash<kuv_transforms_base::rename::analyzer::scope::FastJsWord> {
  size_t operator()(
      const kuv_transforms_base::rename::analyzer::scope::FastJsWord& w) const noexcept {
    return w.word.hash();
  }
};
