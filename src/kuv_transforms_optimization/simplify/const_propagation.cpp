#include "kuv_transforms_optimization/simplify/const_propagation.hpp"

#include <optional>
#include <utility>
#include <variant>

namespace kuv_transforms_optimization {

namespace {

// Literals cheap enough to copy to every read and printed alike everywhere.
bool is_propagated_literal(const kuv_ast::Expr& e) {
  const auto* lit = std::get_if<kuv_ast::Lit>(&e.base());
  if (lit == nullptr) return false;
  return std::holds_alternative<kuv_ast::Bool>(lit->base()) ||
         std::holds_alternative<kuv_ast::Null>(lit->base()) ||
         std::holds_alternative<kuv_ast::Number>(lit->base());
}

}  // namespace

const kuv_ast::Expr* Scope::find_var(const kuv_ast::IdentKey& id) const {
  for (const Scope* s = this; s != nullptr; s = s->parent) {
    // Most function scopes record nothing: skip them without hashing.
    if (s->vars.empty()) continue;
    if (auto it = s->vars.find(id); it != s->vars.end()) return &it->second;
  }
  return nullptr;
}

void ConstPropagation::visit_mut_var_decl(kuv_ast::VarDecl& n) {
  // Reads in every initializer are replaced before anything is recorded, so
  // in `const a = 1, b = a` the read of `a` stays.
  for (kuv_ast::VarDeclarator& d : n.decls) {
    visit_mut_pat(d.name);
    if (d.init) visit_mut_expr(**d.init);
  }
  if (n.kind != kuv_ast::VarDeclKind::Const) return;
  for (const kuv_ast::VarDeclarator& d : n.decls) record(d, n.span);
}

void ConstPropagation::record(const kuv_ast::VarDeclarator& d, kuv_common::SourceSpan decl_span) {
  const auto* name = std::get_if<kuv_ast::BindingIdent>(&d.name.base());
  if (name == nullptr || !d.init) return;
  const kuv_ast::Expr& init = **d.init;
  if (is_propagated_literal(init)) {
    scope_.vars.insert_or_assign(name->to_id(), init);
    return;
  }
  const auto* target = std::get_if<kuv_ast::Ident>(&init.base());
  if (target == nullptr) return;
  if (!decl_span.is_dummy()) return;
  if (assigned_ != nullptr && assigned_->contains(target->to_id())) return;
  // The alias stands for what its target stands for when the target was
  // recorded here; a record further out is not looked through, so the
  // alias reads as its target.
  auto known = scope_.vars.find(target->to_id());
  kuv_ast::Expr value = known != scope_.vars.end() ? known->second : init;
  scope_.vars.insert_or_assign(name->to_id(), std::move(value));
}

void ConstPropagation::visit_mut_expr(kuv_ast::Expr& e) {
  // A member's property name and a shorthand key are identifiers, not
  // identifier expressions, so they never reach this replacement.
  if (std::holds_alternative<kuv_ast::Ident>(e.base())) {
    replace_ident(e);
    return;
  }
  kuv_visit::visit_mut_expr(*this, e);
}

// Apart from the walk, so that its temporaries take no room in the frames a
// long chain stacks up.
[[gnu::noinline]] void ConstPropagation::replace_ident(kuv_ast::Expr& e) {
  const auto& id = std::get<kuv_ast::Ident>(e.base());
  if (const kuv_ast::Expr* value = scope_.find_var(id.to_id())) e = kuv_ast::Expr(*value);
}

void ConstPropagation::visit_mut_function(kuv_ast::Function& n) {
  ConstPropagation child(&scope_, assigned_);
  kuv_visit::visit_mut_function(child, n);
}

void ConstPropagation::visit_mut_prop(kuv_ast::Prop& p) {
  kuv_visit::visit_mut_prop(*this, p);
  const auto* shorthand = std::get_if<kuv_ast::Ident>(&p.base());
  if (shorthand == nullptr) return;
  const kuv_ast::Expr* value = scope_.find_var(shorthand->to_id());
  if (value == nullptr) return;
  kuv_ast::Ident key = *shorthand;
  p = kuv_ast::Prop(kuv_ast::KeyValueProp{.key = kuv_ast::PropName(std::move(key)),
                                          .value = kuv_ast::Box<kuv_ast::Expr>(*value)});
}

void ConstPropagation::visit_mut_export_named_specifier(kuv_ast::ExportNamedSpecifier& n) {
  auto* local = std::get_if<kuv_ast::Ident>(&n.orig.base());
  if (local == nullptr) return;
  if (const kuv_ast::Expr* value = scope_.find_var(local->to_id())) {
    // A literal cannot stand in an export list; only an alias is looked
    // through, and the exported name stays what it was.
    if (const auto* target = std::get_if<kuv_ast::Ident>(&value->base())) {
      if (!n.exported) n.exported = kuv_ast::ModuleExportName(*local);
      *local = *target;
    }
  }
  if (!n.exported) return;
  const auto* exported = std::get_if<kuv_ast::Ident>(&n.exported->base());
  if (exported != nullptr && exported->to_id() == local->to_id()) n.exported.reset();
}

ConstPropagation constant_propagation(const AssignedIds* assigned) {
  return ConstPropagation(nullptr, assigned);
}

}  // namespace kuv_transforms_optimization
