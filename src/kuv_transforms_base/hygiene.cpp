/*
 * Supplies the naming side of hygiene: numbered candidates for bindings that share a text, the
 * refusal raised when a class member would capture a name that has to stay, and the set of a
 * module's exported bindings, at most one for each text.
 */
#include "kuv_transforms_base/hygiene.hpp"

#include <string>

#include "kuv_utils/collectors.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_transforms_base::hygiene {

// The first call for a counter yields the name itself, later ones append the number: `foo`,
// `foo1`, `foo2`. Nothing here tests whether a candidate is taken; the caller does that and calls
// again with the same counter.
kuv_common::InternedStr HygieneRenamer::new_name_for(const kuv_ast::IdentKey& id, size_t& counter) {
  size_t n = counter++;
  if (n == 0) return id.sym;
  std::vector<kuv_common::InternedStr>& made = made_[id.sym];
  if (made.size() < n) made.resize(n);
  kuv_common::InternedStr& name = made[n - 1];
  // Slot n - 1 holds the name with suffix n, and an empty slot means not built yet. The cache is
  // per text, so other bindings called `foo` reuse the same strings.
  if (name.empty()) name = kuv_common::InternedStr(id.sym.str() + std::to_string(n));
  return name;
}

// For example: "the class A reads the global name size, but its member size, inherited from the
// class B, would be read in its place in the output; rename one of them".
std::string member_capture_text(const rename::analyzer::scope::MemberReads::Capture& c,
                                std::string_view what) {
  auto named = [](kuv_common::InternedStr name, std::string_view unnamed) {
    return name.empty() ? std::string(unnamed) : "the class " + name.str();
  };
  const std::string name = c.id.sym.str();
  std::string member = "its member " + name;
  if (c.member.inherited) {
    member += ", inherited from " + named(c.member.declared_in, "an unnamed class") + ",";
  }
  return named(c.member_of, "an unnamed class") + " reads the " + std::string(what) + " " + name +
         ", but " + member + " would be read in its place in the output; rename one of them";
}

std::optional<Hygiene::Refusal> Hygiene::refusal() const {
  if (rename_.kept_captures.empty()) return std::nullopt;
  // Only the first capture is reported, even if several were kept.
  const auto& c = rename_.kept_captures.front();
  const bool exported = rename_.preserved_ids.contains(c.id);
  return Refusal{member_capture_text(c, exported ? "exported name" : "global name"), c.at};
}

std::unordered_set<kuv_ast::IdentKey> exported_bindings(const kuv_ast::Module& m) {
  std::unordered_set<kuv_ast::IdentKey> found;
  // Two bindings of one text can both be listed where two `export *` pass
  // on the same name (which then exports neither); the first keeps it, as
  // the first declared would without this.
  std::unordered_set<kuv_common::InternedStr> texts;
  auto keep = [&](const kuv_ast::IdentKey& id) {
    if (texts.insert(id.sym).second) found.insert(id);
  };
  for (const kuv_ast::ModuleItem& item : m.body) {
    const auto* md = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    if (md == nullptr) continue;
    if (const auto* ed = std::get_if<kuv_ast::ExportDecl>(&md->base())) {
      const kuv_ast::Decl& decl = ed->decl;
      if (const auto* f = std::get_if<kuv_ast::FnDecl>(&decl.base())) {
        keep(f->ident.to_id());
      } else if (const auto* c = std::get_if<kuv_ast::ClassDecl>(&decl.base())) {
        keep(c->ident.to_id());
      } else if (const auto* v = std::get_if<kuv_ast::Box<kuv_ast::VarDecl>>(&decl.base())) {
        for (const kuv_ast::VarDeclarator& d : (*v)->decls) {
          // A pattern can bind several names: `export const { a, b: [c] } = x` keeps `a` and `c`.
          for (const kuv_ast::IdentKey& id : kuv_utils::find_pat_ids(d.name)) keep(id);
        }
      } else if (const kuv_ast::Ident* name = kuv_utils::type_only_decl_name(decl)) {
        keep(name->to_id());
      } else if (const auto* e = kuv_ast::get_node_if<kuv_ast::Box<kuv_ast::TsEnumDecl>>(&decl.base())) {
        keep((*e)->id.to_id());
      }
      continue;
    }
    const auto* named = std::get_if<kuv_ast::NamedExport>(&md->base());
    // With a source, as in `export { a } from "m"`, the names belong to the other module and bind
    // nothing here.
    if (named == nullptr || named->src) continue;
    for (const kuv_ast::ExportSpecifier& specifier : named->specifiers) {
      const auto* one = std::get_if<kuv_ast::ExportNamedSpecifier>(&specifier.base());
      if (one == nullptr) continue;
      // The local side counts: `export { a as b }` keeps `a`, not `b`.
      if (const auto* orig = std::get_if<kuv_ast::Ident>(&one->orig.base())) keep(orig->to_id());
    }
  }
  return found;
}

}  // namespace kuv_transforms_base::hygiene
