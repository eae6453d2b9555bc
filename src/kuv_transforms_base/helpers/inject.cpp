/*
 * Adds the runtime helpers flagged in the thread's current record to a module, either as copied
 * definitions or as default imports. One walk over the catalogue indexes decides which entries
 * appear and in what order. Both forms draw on the context of the record's helper mark, so a
 * reference carrying that context resolves to either. Copied statements go through a `Marker`,
 * which visits declarations before the names that use them and moves each function's locals into a
 * context of their own.
 */
#include "kuv_transforms_base/helpers/inject.hpp"

#include <string>
#include <utility>

#include "kuv_utils/stmt_utils.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms_base::helpers {

using kuv_common::HygieneContext;
using kuv_common::HygieneMark;
using kuv_common::SourceSpan;

namespace {

HygieneContext fresh_context() { return HygieneContext::empty().apply_mark(HygieneMark::fresh()); }

// The local name is the catalogue name under the record's helper context, and the same name forms
// the path: `_extends` is imported from the prefix, then `_extends`, then ".mjs".
kuv_ast::ModuleItem import_item(std::string_view name, HygieneContext local_ctxt) {
  kuv_common::InternedStr sym{std::string(name)};
  std::string path =
      std::string(kHelperModulePrefix) + std::string(name) + std::string(kHelperModuleSuffix);
  std::vector<kuv_ast::ImportSpecifier> specifiers;
  specifiers.emplace_back(kuv_ast::ImportDefaultSpecifier{
      .span = SourceSpan::dummy(),
      .local = kuv_ast::Ident::new_(sym, SourceSpan::dummy().with_ctxt(local_ctxt))});
  kuv_ast::ImportDecl decl{
      .span = SourceSpan::dummy(),
      .specifiers = std::move(specifiers),
      .src = kuv_ast::Box<kuv_ast::Str>(kuv_ast::Str{.span = SourceSpan::dummy(),
                                                     .value = kuv_common::InternedStr(path),
                                                     .raw = std::nullopt}),
      .type_only = false,
      .asserts = std::nullopt};
  return kuv_ast::ModuleItem(kuv_ast::ModuleDecl(std::move(decl)));
}

}  // namespace

void InjectHelpers::visit_mut_module(kuv_ast::Module& module) const {
  // Fetched before anything else, so a thread without an installed record fails here even when the
  // module needs no helper.
  const Helpers& record = HELPERS.current();
  std::vector<kuv_ast::ModuleItem> items;
  if (record.external()) {
    if (is_helper_used()) items = build_imports();
  } else {
    std::vector<kuv_ast::Stmt> stmts = build_helpers();
    items.reserve(stmts.size());
    for (kuv_ast::Stmt& s : stmts) items.emplace_back(std::move(s));
  }
  kuv_utils::prepend_stmts(module.body, std::move(items));
}

bool InjectHelpers::is_helper_used() const { return HELPERS.current().any_used(); }

std::vector<kuv_ast::Stmt> InjectHelpers::build_helpers() const {
  const Helpers& record = HELPERS.current();
  std::vector<kuv_ast::Stmt> out;
  for (size_t i = 0; i < kHelperCount; ++i) {
    if (!record.is_used(i)) continue;
    for (const kuv_ast::Stmt& shared : helper_stmts(i)) {
      kuv_ast::Stmt copy = shared;  // deep: the shared list is never changed
      // One marker per statement: names declared in one helper statement are not looked up while
      // marking the next, and two helpers never share a local context.
      Marker marker(record.mark().context());
      kuv_visit::visit_mut_with(copy, marker);
      out.push_back(std::move(copy));
    }
  }
  return out;
}

std::vector<kuv_ast::ModuleItem> InjectHelpers::build_imports() const {
  const Helpers& record = HELPERS.current();
  std::vector<kuv_ast::ModuleItem> out;
  for (size_t i = 0; i < kHelperCount; ++i) {
    if (record.is_used(i)) out.push_back(import_item(kHelperNames[i], record.mark().context()));
  }
  return out;
}

Marker::Marker(HygieneContext base) : base_(base), decl_(fresh_context()) {}

// The lookup goes by text alone and sees only names recorded so far. Whatever is not found, such
// as a global or a call to another helper, takes the base context.
void Marker::visit_mut_ident(kuv_ast::Ident& id) {
  auto found = declared_.find(id.sym);
  id.span.ctxt = found != declared_.end() ? found->second : base_;
}

void Marker::visit_mut_var_declarator(kuv_ast::VarDeclarator& decl) {
  auto* binding = std::get_if<kuv_ast::BindingIdent>(&decl.name.base());
  if (binding != nullptr) {
    const kuv_common::InternedStr& name = binding->id.sym;
    std::string_view text = name.view();
    if (text == "id") {
      // The counter that all helper code shares: its initializer stays as
      // it is.
      binding->id.span.ctxt = base_;
      // Recorded as base so that later uses of `id` in this scope do not pick up a context
      // recorded for an outer `id`. Returning here skips the walk, which is what leaves the
      // initializer untouched.
      declared_.insert_or_assign(name, base_);
      return;
    }
    // Recording comes before the walk below, because that walk reaches the binding itself through
    // `visit_mut_ident` and must already find its context. `_typeof` and "__" names are left
    // unrecorded and so fall through to base.
    if (text != "_typeof" && !text.starts_with("__")) declared_.insert_or_assign(name, decl_);
  }
  kuv_visit::visit_mut_var_declarator(*this, decl);
}

template <class Walk>
void Marker::in_new_function(Walk&& walk) {
  // A copy, not a fresh map: an inner function still sees the enclosing locals. In `function f(a)
  // { return function (b) { return a + b; }; }`, `a` keeps the context of `f` while `b` gets the
  // inner one, and `b` is forgotten once the inner walk ends.
  auto saved_names = declared_;
  HygieneContext saved_decl = decl_;
  decl_ = fresh_context();
  walk();
  declared_ = std::move(saved_names);
  decl_ = saved_decl;
}

// The function's own name is not recorded, so a helper's top-level function keeps the base context
// that its callers use.
void Marker::visit_mut_fn_decl(kuv_ast::FnDecl& decl) {
  in_new_function([&] { kuv_visit::visit_mut_fn_decl(*this, decl); });
}

void Marker::visit_mut_fn_expr(kuv_ast::FnExpr& expr) {
  in_new_function([&] { kuv_visit::visit_mut_fn_expr(*this, expr); });
}

void Marker::visit_mut_param(kuv_ast::Param& param) {
  if (const auto* binding = std::get_if<kuv_ast::BindingIdent>(&param.pat.base())) {
    declared_.insert_or_assign(binding->id.sym, decl_);
  }
  kuv_visit::visit_mut_param(*this, param);
}

// In `a.b` the `b` is no variable; walking it could give it the context of a local that happens to
// be called `b`. In `a[b]` it is an expression and must be marked.
void Marker::visit_mut_member_prop(kuv_ast::MemberProp& prop) {
  if (prop.kind() == kuv_ast::MemberProp::Kind::Computed)
    kuv_visit::visit_mut_member_prop(*this, prop);
}

void Marker::visit_mut_super_prop(kuv_ast::SuperProp& prop) {
  if (prop.kind() == kuv_ast::SuperProp::Kind::Computed)
    kuv_visit::visit_mut_super_prop(*this, prop);
}

void Marker::visit_mut_prop_name(kuv_ast::PropName& name) {
  if (name.kind() == kuv_ast::PropName::Kind::Computed) kuv_visit::visit_mut_prop_name(*this, name);
}

}  // namespace kuv_transforms_base::helpers
