// A splicing pass that hides one of the walks the splicing base owns must not
// compile: it would lose the bookkeeping of statements without notice. Built
// once per HIDE_* macro by the build-level checks, which expect the base's
// message; without a macro it compiles.
#include "kuv_visit/splice.hpp"

struct Pass : kuv_visit::SpliceMut<Pass> {
#ifdef HIDE_STMT
  void visit_mut_stmt(kuv_ast::Stmt& n) { kuv_visit::visit_mut_stmt(*this, n); }
#endif
#ifdef HIDE_STMTS
  void visit_mut_stmts(std::vector<kuv_ast::Stmt>& n) { kuv_visit::visit_mut_stmts(*this, n); }
#endif
#ifdef HIDE_MODULE_ITEM
  void visit_mut_module_item(kuv_ast::ModuleItem& n) { kuv_visit::visit_mut_module_item(*this, n); }
#endif
#ifdef HIDE_MODULE_ITEMS
  void visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& n) {
    kuv_visit::visit_mut_module_items(*this, n);
  }
#endif
#ifdef HIDE_ARROW_BODY
  void visit_mut_block_stmt_or_expr(kuv_ast::BlockStmtOrExpr& n) {
    kuv_visit::visit_mut_block_stmt_or_expr(*this, n);
  }
#endif
};

void run(kuv_ast::Module& m) {
  Pass pass;
  kuv_visit::visit_mut_with(m, pass);
}
