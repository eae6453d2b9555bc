#include <algorithm>

#include "kuv_kotlin_transforms/passes.hpp"

namespace kuv_kotlin_transforms {

namespace {

// The interface an item declares at the top level: a plain declaration, an
// exported one or a default-exported one.
const kuv_ast::TsInterfaceDecl* declared_interface(const kuv_ast::ModuleItem& item) {
  const kuv_ast::Decl* decl = nullptr;
  if (const auto* stmt = std::get_if<kuv_ast::Stmt>(&item)) {
    decl = std::get_if<kuv_ast::Decl>(stmt);
  } else {
    const auto& module_decl = std::get<kuv_ast::ModuleDecl>(item);
    if (const auto* exported = std::get_if<kuv_ast::ExportDecl>(&module_decl)) {
      decl = &exported->decl;
    } else if (const auto* def = std::get_if<kuv_ast::ExportDefaultDecl>(&module_decl)) {
      const auto* iface = std::get_if<kuv_ast::Box<kuv_ast::TsInterfaceDecl>>(&def->decl);
      return iface != nullptr ? iface->get() : nullptr;
    }
  }
  if (decl == nullptr) return nullptr;
  const auto* iface = std::get_if<kuv_ast::Box<kuv_ast::TsInterfaceDecl>>(decl);
  return iface != nullptr ? iface->get() : nullptr;
}

}  // namespace

void Interface::collect(const kuv_ast::TsInterfaceDecl& decl) {
  std::vector<kuv_common::InternedStr> names;
  for (const kuv_ast::TsTypeElement& member : decl.body.body) {
    const auto* method = std::get_if<kuv_ast::TsMethodSignature>(&member);
    if (method == nullptr || method->computed) continue;
    if (const auto* key = std::get_if<kuv_ast::Ident>(&*method->key)) names.push_back(key->sym);
  }
  // A later declaration of the same name replaces the earlier list.
  if (!names.empty()) methods_[decl.id.sym] = std::move(names);
}

void Interface::visit_mut_module(kuv_ast::Module& m) {
  // The map serves one module: a chain run again starts from nothing.
  methods_.clear();
  for (const kuv_ast::ModuleItem& item : m.body) {
    if (const kuv_ast::TsInterfaceDecl* decl = declared_interface(item)) collect(*decl);
  }
  kuv_visit::visit_mut_module(*this, m);
}

// Does not walk into the class: classes nested in it keep their methods as
// they are.
void Interface::visit_mut_class(kuv_ast::Class& c) {
  if (c.implements.empty() || methods_.empty()) return;
  for (const kuv_ast::TsExprWithTypeArgs& implemented : c.implements) {
    const auto* name = std::get_if<kuv_ast::Ident>(&*implemented.expr);
    if (name == nullptr) continue;
    const auto found = methods_.find(name->sym);
    if (found == methods_.end()) continue;
    const std::vector<kuv_common::InternedStr>& names = found->second;
    for (kuv_ast::ClassMember& member : c.body) {
      auto* method = std::get_if<kuv_ast::ClassMethod>(&member);
      if (method == nullptr || method->is_override) continue;
      const auto* key = std::get_if<kuv_ast::Ident>(&method->key);
      if (key != nullptr && std::find(names.begin(), names.end(), key->sym) != names.end()) {
        method->is_override = true;
      }
    }
  }
}

}  // namespace kuv_kotlin_transforms
