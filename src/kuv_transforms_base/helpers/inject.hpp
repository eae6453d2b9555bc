// The helper injection pass: supplies a module with the runtime helpers that
// the record installed on this thread (record.hpp) marks as used, right
// after the module's prologue (its leading string-literal statements and
// `super(...)` or `import(...)` calls).
//
// Inline records get copies of the helpers' parsed definitions, in catalogue
// order, each statement re-marked by a `Marker`; external records get one
// default import per helper, named after the catalogue entry, from
// "@tarvex/helpers/src/<name>.mjs". A helper that calls other helpers is
// supplied without them unless their flags are set too.
//
// Running the pass, or any of its queries, on a thread with no record
// installed is an internal failure.
#pragma once

#include <unordered_map>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_transforms_base/helpers/record.hpp"
#include "kuv_visit/skip.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms_base::helpers {

// The module path of a helper's import in external mode.
inline constexpr std::string_view kHelperModulePrefix = "@tarvex/helpers/src/";
inline constexpr std::string_view kHelperModuleSuffix = ".mjs";

// An in-place pass whose only operation is the one for a module: it never
// walks into the items.
class InjectHelpers : public kuv_visit::VisitMut<InjectHelpers> {
 public:
  // The global mark is kept for the caller's bookkeeping; every context the
  // pass makes comes from the record's helper mark or from fresh marks.
  explicit InjectHelpers(kuv_common::HygieneMark global_mark) : global_mark_(global_mark) {}

  // Inserts the helpers after the prologue.
  void visit_mut_module(kuv_ast::Module& module) const;

  // Whether the current record uses any helper.
  bool is_helper_used() const;
  // The inline definitions for the current record, re-marked copies.
  std::vector<kuv_ast::Stmt> build_helpers() const;
  // The import items for the current record.
  std::vector<kuv_ast::ModuleItem> build_imports() const;

  kuv_common::HygieneMark global_mark() const { return global_mark_; }

 private:
  kuv_common::HygieneMark global_mark_;
};

inline InjectHelpers inject_helpers(kuv_common::HygieneMark global_mark) {
  return InjectHelpers(global_mark);
}

// Gives one statement of helper code its hygiene contexts. Names that the
// helper shares with other helpers' code or with the importing module (its
// top-level functions, `id`, `_typeof`, names beginning with "__", globals)
// take the base context, the one external imports give their local names;
// the locals and parameters of each helper function take a context of that
// function's own. Member names, non-computed property names and type syntax
// keep their contexts.
class Marker : public kuv_visit::VisitMutSkipTypeEntries<Marker> {
 public:
  // `base` is the empty context with the record's helper mark applied.
  explicit Marker(kuv_common::HygieneContext base);

  void visit_mut_ident(kuv_ast::Ident& id);
  void visit_mut_var_declarator(kuv_ast::VarDeclarator& decl);
  void visit_mut_fn_decl(kuv_ast::FnDecl& decl);
  void visit_mut_fn_expr(kuv_ast::FnExpr& expr);
  void visit_mut_param(kuv_ast::Param& param);
  void visit_mut_member_prop(kuv_ast::MemberProp& prop);
  void visit_mut_super_prop(kuv_ast::SuperProp& prop);
  void visit_mut_prop_name(kuv_ast::PropName& name);

 private:
  // Enters a function with a context of its own, restoring the enclosing
  // names and context when `walk` returns.
  template <class Walk>
  void in_new_function(Walk&& walk);

  std::unordered_map<kuv_common::InternedStr, kuv_common::HygieneContext> declared_;
  kuv_common::HygieneContext base_;
  kuv_common::HygieneContext decl_;
};

}  // namespace kuv_transforms_base::helpers
