#include "kuv_kotlin_transforms/passes.hpp"

namespace kuv_kotlin_transforms {

void Run::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

// Serves the module body and every namespace body (reached by the walk).
void Run::visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items) {
  kuv_visit::visit_mut_module_items(*this, items);

  std::vector<kuv_ast::ModuleItem> out;
  out.reserve(items.size());
  // Whether the last item of `out` is a block this pass made; a block
  // written in the source is a statement like any other and is wrapped.
  bool open_block = false;
  for (kuv_ast::ModuleItem& item : items) {
    auto* stmt = std::get_if<kuv_ast::Stmt>(&item);
    if (stmt == nullptr || std::holds_alternative<kuv_ast::Decl>(*stmt)) {
      out.push_back(std::move(item));
      open_block = false;
      continue;
    }
    if (!open_block) {
      out.push_back(kuv_ast::ModuleItem(kuv_ast::Stmt(kuv_ast::BlockStmt{})));
      open_block = true;
    }
    std::get<kuv_ast::BlockStmt>(std::get<kuv_ast::Stmt>(out.back()))
        .stmts.push_back(std::move(*stmt));
  }
  items = std::move(out);
}

void Run::visit_mut_module_decl(kuv_ast::ModuleDecl& d) {
  if (auto* exported = std::get_if<kuv_ast::ExportDecl>(&d)) visit_mut_decl(exported->decl);
}

void Run::visit_mut_stmt(kuv_ast::Stmt& s) {
  if (auto* decl = std::get_if<kuv_ast::Decl>(&s)) visit_mut_decl(*decl);
}

void Run::visit_mut_decl(kuv_ast::Decl& d) {
  if (std::holds_alternative<kuv_ast::Box<kuv_ast::TsModuleDecl>>(d)) {
    kuv_visit::visit_mut_decl(*this, d);
  }
}

}  // namespace kuv_kotlin_transforms
