#include <cstddef>
#include <utility>
#include <vector>

#include "kuv_kotlin_transforms/passes.hpp"

namespace kuv_kotlin_transforms {

void Run::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

// Serves the module body and every namespace body (reached by the walk).
void Run::visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items) {
  kuv_visit::visit_mut_module_items(*this, items);

  std::vector<kuv_ast::ModuleItem> out;
  out.reserve(items.size());
  // The positions in `out` of the blocks this pass made; the last is open
  // while `open_block` holds. A block written in the source is a statement
  // like any other and is wrapped.
  std::vector<size_t> made;
  bool open_block = false;
  for (kuv_ast::ModuleItem& item : items) {
    auto* stmt = std::get_if<kuv_ast::Stmt>(&item);
    if (stmt == nullptr || std::holds_alternative<kuv_ast::Decl>(*stmt)) {
      out.push_back(std::move(item));
      open_block = false;
      continue;
    }
    if (!open_block) {
      made.push_back(out.size());
      out.push_back(kuv_ast::ModuleItem(kuv_ast::Stmt(kuv_ast::BlockStmt{})));
      open_block = true;
    }
    std::get<kuv_ast::BlockStmt>(std::get<kuv_ast::Stmt>(out.back()))
        .stmts.push_back(std::move(*stmt));
  }
  // A group that is one written block runs as that block: its statements
  // are the run block's, in a scope of their own all the same, and the
  // block is not nested in a second one.
  for (size_t i : made) {
    auto& stmts = std::get<kuv_ast::BlockStmt>(std::get<kuv_ast::Stmt>(out[i])).stmts;
    if (stmts.size() == 1 && stmts.front().kind() == kuv_ast::Stmt::Kind::Block) {
      kuv_ast::Stmt block = std::move(stmts.front());
      out[i] = kuv_ast::ModuleItem(std::move(block));
    }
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
