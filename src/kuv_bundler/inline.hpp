// The alias inliner. Merging links modules by declaring aliases, statements
// `const local = exported;` that the linker marks with its context; once an
// entry's modules are gathered, the inliner removes those declarations and
// makes every use of an alias a use of what it stands for, so that the
// merged module names each binding one way.
//
// (The C++ keyword takes the trailing underscore: `inline_::inline_`.)
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_bundler/modules.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/ordered_map.hpp"
#include "kuv_common/span.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_bundler::inline_ {

// The aliases of one run: each alias (name and context) with what it stands
// for, in the order they were found. The analysis records the declared
// initializer; before rewriting, each target is followed to the end of its
// chain, so that `a = b`, `b = c` leaves `a` and `b` both standing for `c`.
//
// A copy is an alias declaration that stands where a statement of the
// source stood, which its span's positions say (`export default x` takes
// x's value when the statement runs): it is inlined like an alias when the
// end of its chain is never assigned, and otherwise stays a declaration,
// its span's context emptied so that it keeps its place among its module's
// statements when they are ordered.
struct InlineData {
  kuv_common::OrderedMap<kuv_ast::IdentKey, kuv_ast::IdentKey> aliases;
  std::vector<kuv_ast::IdentKey> copies;
  kuv_common::HygieneContext link_ctxt;
};

// Finds the aliases: `const` declarations whose span carries the link
// context, each declarator of the form `a = b` with two plain identifiers;
// those of a declaration with positions are copies too. It looks at
// statements as they stand at list level and at statements nested without
// braces, not into functions, blocks or module declarations.
class Analyzer : public kuv_visit::Visit<Analyzer> {
 public:
  Analyzer(InlineData& data, kuv_common::HygieneContext link_ctxt)
      : data_(data), link_ctxt_(link_ctxt) {}

  void visit_module_decl(const kuv_ast::ModuleDecl&) {}
  void visit_function(const kuv_ast::Function&) {}
  void visit_block_stmt(const kuv_ast::BlockStmt&) {}
  void visit_var_decl(const kuv_ast::VarDecl& decl);
  void visit_var_declarator(const kuv_ast::VarDeclarator& declarator);
  // A held alias, met where its statement would stand: what that
  // statement's declarator records.
  void visit_held_alias(const HeldAlias& alias);

  // The first alias declared twice, as the run's error message: "Multiple
  // identifiers equivalent up to span hygiene found: " and the name, then
  // "\nFirst = " and "\nSecond = " with the two targets, each name in its
  // multi-line debug form.
  const std::optional<std::string>& duplicate() const { return duplicate_; }

 private:
  void record(const kuv_ast::IdentKey& alias, const kuv_ast::IdentKey& target);

  InlineData& data_;
  kuv_common::HygieneContext link_ctxt_;
  std::optional<std::string> duplicate_;
  // Whether the declaration being examined is a copy.
  bool in_copy_ = false;
};

// Rewrites items with the aliases followed to their ends: removes the
// declarators of aliases (a declaration left without any becomes an empty
// statement, which item lists drop), and replaces each identifier that is an
// alias by its target, with an empty span. Property names written as names
// (`o.a`, `{ a: 1 }`, class members, pattern keys) stay; `{ a }` becomes
// `{ a: b }` when the name changes; `export { a }` becomes
// `export { b as a }`. Copies share the aliases.
class Inliner : public kuv_visit::VisitMut<Inliner> {
 public:
  explicit Inliner(std::shared_ptr<const InlineData> data) : data_(std::move(data)) {}

  void visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items);
  void visit_mut_stmt(kuv_ast::Stmt& stmt);
  void visit_mut_var_decl(kuv_ast::VarDecl& decl);
  void visit_mut_var_declarators(std::vector<kuv_ast::VarDeclarator>& declarators);
  void visit_mut_ident(kuv_ast::Ident& ident);
  void visit_mut_member_prop(kuv_ast::MemberProp& prop);
  void visit_mut_super_prop(kuv_ast::SuperProp& prop);
  void visit_mut_prop_name(kuv_ast::PropName& name);
  void visit_mut_prop(kuv_ast::Prop& prop);
  void visit_mut_export_named_specifier(kuv_ast::ExportNamedSpecifier& specifier);

 private:
  std::shared_ptr<const InlineData> data_;
};

// The multi-line debug form of a name, as the duplicate-alias message shows
// it:
//   (
//       "a",
//       #3,
//   )
std::string debug_key(const kuv_ast::IdentKey& key);

// Inlines the aliases of `modules` in place: the analysis over every item in
// the container's order, each held alias where its statement would stand
// (then dropped: there is no statement to remove); when there are copies,
// the bindings any item assigns, and the copies of those left out of the
// aliases; then the rewrite of every
// list on the pool (`Modules::par_visit_mut_with`), then every empty
// statement left in any list is dropped. Fails, before anything is rewritten, as an internal
// failure ("failed to handle: " and the message) on an alias declared twice
// (the message of `Analyzer::duplicate`) or on aliases that lead round in a
// circle ("alias chain does not end at " and the first such alias's name).
kuv_common::Result<void> inline_(kuv_common::HygieneContext link_ctxt, Modules& modules);

}  // namespace kuv_bundler::inline_
