// The hygiene pass: before a bundle is printed, bindings that share a text
// and differ only in their hygiene contexts are renamed apart (`a`, `a1`,
// `a2`, ...), and then every identifier outside type syntax loses its
// context, so that later steps and the printers compare names by text.
// Exported and imported names keep their text, and so do the bindings the
// module exports.
//
// Reads the hygiene tables installed on the calling thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_transforms_base/rename/rename_pass.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_base::hygiene {

// Candidates: the identifier's own text first, then the text followed by
// 1, 2, 3, ...
class HygieneRenamer {
 public:
  // The candidates follow from the text alone (see rename_tree).
  static constexpr bool kCandidatesFollowText = true;

  kuv_common::InternedStr new_name_for(const kuv_ast::IdentKey& id, size_t& counter);

 private:
  // The numbered candidates made so far, by text (index n - 1 holds the text
  // followed by n; an empty entry is one not made yet): where many bindings
  // of one text clash, each search passes over the same candidates, and
  // each is interned once.
  std::unordered_map<kuv_common::InternedStr, std::vector<kuv_common::InternedStr>> made_;
};

// Empties the hygiene context of every identifier outside type syntax.
class HygieneRemover : public kuv_visit::VisitMutSkipAllTypes<HygieneRemover> {
 public:
  void visit_mut_ident(kuv_ast::Ident& id) {
    id.span = id.span.with_ctxt(kuv_common::HygieneContext::empty());
  }
};

// The bindings whose names a module shows to its host: those its own export
// declarations and export lists (without a source) name. In a bundle only
// the entry's exports are left as such, and the host calls them by these
// names, so they keep their text and a clashing binding of another module
// takes the number instead.
std::unordered_set<kuv_ast::IdentKey> exported_bindings(const kuv_ast::Module& m);

// "<the class C> reads the <what> <name>, but its member <name> would be
// read in its place in the output; rename one of them", the member followed
// by ", inherited from <the class B>," where C inherits it.
std::string member_capture_text(const rename::analyzer::scope::MemberReads::Capture& c,
                                std::string_view what);

class Hygiene {
 public:
  // Types take part: a bundle joins modules that each declare their own.
  Hygiene() : rename_(HygieneRenamer{}, rename::RenameConfig{.types = true}) {}

  void visit_mut_module(kuv_ast::Module& m) {
    rename_.preserved_ids = exported_bindings(m);
    rename_.visit_mut_module(m);
    remover_.visit_mut_module(m);
  }

  // A name read in a class body that a member of the class would take the
  // place of, where the name could not be changed: the module exports it,
  // or declares it nowhere. The program cannot be printed so; the text says
  // why, to be followed by the place of the read. None when every such name
  // was renamed.
  struct Refusal {
    std::string text;
    kuv_common::BytePosition at;
  };
  std::optional<Refusal> refusal() const;

 private:
  rename::RenamePass<HygieneRenamer> rename_;
  HygieneRemover remover_;
};

// The pass for one bundle's module.
inline Hygiene hygiene() { return Hygiene(); }

}  // namespace kuv_transforms_base::hygiene
