/*
 * Writes the rename map into the syntax tree, changing bindings and references in place and
 * rewriting shorthand forms where one identifier is both a binding and a visible key.
 * `rename_ident` does the lookup; callers that need the old text copy the identifier first, since
 * a hit overwrites text and context. Exported declarations go through `rename_exported_decl`,
 * which leaves export lists in `extra_items` for `visit_mut_module_items` to place. `VarFolder`
 * walks the patterns of exported variables and hands the expressions in them back to the
 * `Operator`.
 */
#include "kuv_transforms_base/rename/ops.hpp"

#include <utility>

namespace kuv_transforms_base::rename::ops {

using namespace kuv_ast;
using kuv_common::HygieneContext;
using kuv_common::SourceSpan;

namespace {

// The same identifier with the empty context, position kept.
Ident without_context(Ident id) {
  id.span = id.span.with_ctxt(HygieneContext::empty());
  return id;
}

// `{ a }` or `{ a = d }` in a pattern, whose binding was renamed, written
// as `{ a: a1 }` or `{ a: a1 = d }` so that the key keeps its text.
ObjectPatProp shorthand_as_key_value(AssignPatProp& prop, Ident old_key, Ident renamed) {
  // Moves the default out of `prop`, so the caller must have walked it already and must replace
  // `prop` with the result. For `{ a = d }` and `a1`, the value becomes the pattern `a1 = d` under
  // the key `a`.
  Pat binding(BindingIdent::from(std::move(renamed)));
  Box<Pat> value(std::move(binding));
  if (prop.value) {
    value = Box<Pat>(Pat(AssignPat{.span = prop.span,
                                   .left = std::move(value),
                                   .right = std::move(*prop.value),
                                   .type_ann = std::nullopt}));
  }
  return ObjectPatProp(
      KeyValuePatProp{.key = PropName(std::move(old_key)), .value = std::move(value)});
}

ModuleItem export_list(SourceSpan span, std::vector<ExportSpecifier> specifiers) {
  return ModuleItem(ModuleDecl(NamedExport{.span = span,
                                           .specifiers = std::move(specifiers),
                                           .src = std::nullopt,
                                           .type_only = false,
                                           .asserts = std::nullopt}));
}

ExportSpecifier export_as(SourceSpan span, Ident local, Ident exported) {
  return ExportSpecifier(ExportNamedSpecifier{.span = span,
                                              .orig = ModuleExportName(std::move(local)),
                                              .exported = ModuleExportName(std::move(exported)),
                                              .is_type_only = false});
}

// `export function f` or `export class C`: the body is walked first; a
// renamed name turns the item into the plain declaration and queues
// `export { f1 as f }` to follow it.
template <class D, class Body>
void rename_exported_named(Operator& op, ModuleItem& item, SourceSpan span, D& decl, Body& body) {
  Ident name = std::exchange(decl.ident, Ident{});
  kuv_visit::visit_mut_with(body, op);
  Ident old = name;
  bool renamed = op.rename_ident(name);
  decl.ident = name;
  if (!renamed) return;
  // `decl` lives inside `item`, so it is moved out before `item` is overwritten; the reference
  // must not be used after that.
  Decl plain(std::move(decl));
  item = ModuleItem(Stmt(std::move(plain)));
  std::vector<ExportSpecifier> export_specifiers;
  export_specifiers.push_back(export_as(SourceSpan(), std::move(name), std::move(old)));
  op.extra_items.push_back(export_list(span, std::move(export_specifiers)));
}

}  // namespace

bool Operator::rename_ident(Ident& id) const {
  if (map_->empty()) return false;
  // The key is text plus context, so the lookup must come before the context is emptied. An entry
  // equal to the current text counts as no change and leaves the context alone, which spares
  // callers from writing `a as a`.
  auto it = map_->find(id.to_id());
  if (it == map_->end() || it->second == id.sym) return false;
  id.sym = it->second;
  id.span = id.span.with_ctxt(HygieneContext::empty());
  return true;
}

// With the setting on, the result is set even if the map has no new name: `visit_mut_decl` then
// still turns `class C {}` into `let C = class C {}`. The old text is copied first, because
// `rename_ident` overwrites it.
std::optional<ClassExpr> Operator::keep_class_name(Ident& id, Class& cls) {
  if (!config_.keep_class_names) return std::nullopt;
  Ident kept = without_context(id);
  rename_ident(id);
  kuv_visit::visit_mut_with(cls, *this);
  Class moved = std::move(cls);
  cls = Class{};
  return ClassExpr{.ident = std::move(kept), .class_ = Box<Class>(std::move(moved))};
}

void Operator::visit_mut_decl(Decl& d) {
  if (auto* c = std::get_if<ClassDecl>(&d.base())) {
    // Read now, since `keep_class_name` leaves an empty class behind.
    SourceSpan span = c->class_->span;
    if (auto kept = keep_class_name(c->ident, *c->class_)) {
      Ident name = std::move(c->ident);
      VarDeclarator decl{.span = span,
                         .name = Pat(BindingIdent::from(std::move(name))),
                         .init = Box<Expr>(Expr(std::move(*kept))),
                         .definite = false};
      std::vector<VarDeclarator> decls;
      decls.push_back(std::move(decl));
      d = Decl(Box<VarDecl>(VarDecl{
          .span = span, .kind = VarDeclKind::Let, .declare = false, .decls = std::move(decls)}));
      return;
    }
  }
  kuv_visit::visit_mut_decl(*this, d);
}

void Operator::visit_mut_class_expr(ClassExpr& e) {
  if (e.ident) {
    if (auto kept = keep_class_name(*e.ident, *e.class_)) {
      e = std::move(*kept);
      return;
    }
  }
  kuv_visit::visit_mut_class_expr(*this, e);
}

// Returns true once the item has been walked, renamed or not, so that `visit_mut_module_item` does
// not walk it a second time.
bool Operator::rename_exported_decl(ModuleItem& item) {
  auto* md = std::get_if<ModuleDecl>(&item.base());
  auto* ed = md != nullptr ? std::get_if<ExportDecl>(&md->base()) : nullptr;
  if (ed == nullptr) return false;
  SourceSpan span = ed->span;

  if (auto* f = std::get_if<FnDecl>(&ed->decl.base())) {
    rename_exported_named(*this, item, span, *f, *f->function);
    return true;
  }
  if (auto* c = std::get_if<ClassDecl>(&ed->decl.base())) {
    rename_exported_named(*this, item, span, *c, *c->class_);
    return true;
  }

  if (auto* v = std::get_if<Box<VarDecl>>(&ed->decl.base())) {
    VarDecl& var = **v;
    std::vector<ExportSpecifier> export_specifiers;
    for (VarDeclarator& d : var.decls) {
      // The folder takes the pattern so that a renamed binding adds a specifier to the one list
      // the declarators share; the initialiser goes to this operator, which records none.
      VarFolder folder(*this, export_specifiers);
      kuv_visit::visit_mut_with(d.name, folder);
      if (d.init) kuv_visit::visit_mut_with(**d.init, *this);
    }
    if (export_specifiers.empty()) return true;
    Box<VarDecl> plain = std::move(*v);
    item = ModuleItem(Stmt(Decl(std::move(plain))));
    extra_items.push_back(export_list(span, std::move(export_specifiers)));
    return true;
  }
  return false;
}

void Operator::visit_mut_module_item(ModuleItem& item) {
  if (rename_exported_decl(item)) return;
  kuv_visit::visit_mut_module_item(*this, item);
}

void Operator::visit_mut_module_items(std::vector<ModuleItem>& items) {
  std::vector<ModuleItem> out;
  out.reserve(items.size());
  for (ModuleItem& item : items) {
    // A fresh operator per item starts with no extra items, so whatever it collects goes right
    // behind that item: with `f` renamed to `f1`, `export function f() {}` and `g()` become
    // `function f1() {}`, `export { f1 as f }`, `g()`. The extras are not walked, as their local
    // names are already the new ones.
    Operator child(*map_, config_);
    child.visit_mut_module_item(item);
    out.push_back(std::move(item));
    for (ModuleItem& extra : child.extra_items) out.push_back(std::move(extra));
  }
  for (ModuleItem& extra : extra_items) out.push_back(std::move(extra));
  extra_items.clear();
  items = std::move(out);
}

void Operator::visit_mut_stmts(std::vector<Stmt>& stmts) {
  // Statements never produce extra items.
  for (Stmt& s : stmts) {
    Operator child(*map_, config_);
    child.visit_mut_stmt(s);
  }
}

void Operator::visit_mut_named_export(NamedExport& e) {
  // A re-export names another module's bindings.
  if (e.src) return;
  kuv_visit::visit_mut_named_export(*this, e);
}

void Operator::visit_mut_export_named_specifier(ExportNamedSpecifier& s) {
  auto* orig = std::get_if<Ident>(&s.orig.base());
  if (orig == nullptr) return;
  // `export { a as b }` needs only its local side changed, giving `a1 as b`. Without an `as`, the
  // old text has to be written out, giving `a1 as a`.
  if (s.exported) {
    rename_ident(*orig);
    return;
  }
  Ident old = *orig;
  if (rename_ident(*orig)) s.exported = ModuleExportName(std::move(old));
}

void Operator::visit_mut_import_named_specifier(ImportNamedSpecifier& s) {
  if (s.imported) {
    rename_ident(s.local);
    return;
  }
  Ident old = s.local;
  if (rename_ident(s.local)) s.imported = ModuleExportName(std::move(old));
}

void Operator::visit_mut_member_expr(MemberExpr& m) {
  kuv_visit::visit_mut_with(*m.obj, *this);
  if (auto* c = std::get_if<ComputedPropName>(&m.prop.base())) kuv_visit::visit_mut_with(*c, *this);
}

void Operator::visit_mut_super_prop_expr(SuperPropExpr& s) {
  if (auto* c = std::get_if<ComputedPropName>(&s.prop.base())) kuv_visit::visit_mut_with(*c, *this);
}

void Operator::visit_mut_prop_name(PropName& p) {
  if (auto* c = std::get_if<ComputedPropName>(&p.base())) kuv_visit::visit_mut_with(*c, *this);
}

void Operator::visit_mut_object_pat_prop(ObjectPatProp& p) {
  auto* a = std::get_if<AssignPatProp>(&p.base());
  if (a == nullptr) {
    kuv_visit::visit_mut_object_pat_prop(*this, p);
    return;
  }
  // The default is walked before the rewrite moves it out of `a`. The rename is tried on a copy,
  // so `a->key` still has the old text for the property key.
  if (a->value) kuv_visit::visit_mut_with(**a->value, *this);
  Ident renamed = a->key;
  if (rename_ident(renamed)) p = shorthand_as_key_value(*a, a->key, std::move(renamed));
}

void Operator::visit_mut_prop(Prop& p) {
  if (auto* id = std::get_if<Ident>(&p.base())) {
    // In `{ a }` one identifier is both key and value, so a copy is renamed and the original
    // supplies the key: `{ a: a1 }`. Both are built before `p` is overwritten, which ends the life
    // of `id`.
    Ident renamed = *id;
    if (rename_ident(renamed)) {
      Ident key = without_context(*id);
      p = Prop(KeyValueProp{.key = PropName(std::move(key)),
                            .value = Box<Expr>(Expr(std::move(renamed)))});
    }
    return;
  }
  if (auto* a = std::get_if<AssignProp>(&p.base())) {
    rename_ident(a->key);
    kuv_visit::visit_mut_with(*a->value, *this);
    return;
  }
  kuv_visit::visit_mut_prop(*this, p);
}

void VarFolder::visit_mut_ident(Ident& id) {
  Ident old = id;
  if (owner_->rename_ident(id))
    renamed_specifiers_->push_back(export_as(id.span, id, std::move(old)));
}

void VarFolder::visit_mut_prop_name(PropName& p) {
  // A computed key is an expression, not a binding of the pattern, so the owner renames it and no
  // specifier is recorded.
  if (auto* c = std::get_if<ComputedPropName>(&p.base()))
    kuv_visit::visit_mut_with(*c->expr, *owner_);
}

void VarFolder::visit_mut_object_pat_prop(ObjectPatProp& p) {
  auto* a = std::get_if<AssignPatProp>(&p.base());
  if (a == nullptr) {
    kuv_visit::visit_mut_object_pat_prop(*this, p);
    return;
  }
  if (a->value) kuv_visit::visit_mut_with(**a->value, *owner_);
  Ident renamed = a->key;
  if (!owner_->rename_ident(renamed)) return;
  // Recorded before `renamed` is moved into the pattern. For `export const { a = d } = o` with
  // `a1`, the pattern becomes `{ a: a1 = d }` and the list gains `a1 as a`.
  renamed_specifiers_->push_back(export_as(renamed.span, renamed, a->key));
  p = shorthand_as_key_value(*a, a->key, std::move(renamed));
}


}  // namespace kuv_transforms_base::rename::ops
