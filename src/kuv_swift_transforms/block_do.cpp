#include <utility>
#include <vector>

#include "kuv_swift_transforms/passes.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_swift_transforms {

namespace {

// The label the printer writes as the `do` keyword; no source label can
// have this name, since `do` is reserved.
constexpr std::string_view kDoLabel = "do";

bool is_block(const kuv_ast::Stmt& s) { return s.kind() == kuv_ast::Stmt::Kind::Block; }

bool is_do_label(const kuv_ast::LabeledStmt& s) { return s.label.sym.view() == kDoLabel; }

// `block` as the body of a statement labelled `do`.
kuv_ast::Stmt do_block(kuv_ast::Stmt block) {
  return kuv_utils::labelled(kDoLabel, std::move(block));
}

}  // namespace

void BlockDo::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

void BlockDo::visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items) {
  for (kuv_ast::ModuleItem& item : items) {
    kuv_visit::visit_mut_module_item(*this, item);
    if (auto* s = std::get_if<kuv_ast::Stmt>(&item.base()); s && is_block(*s)) {
      *s = do_block(std::move(*s));
    }
  }
}

void BlockDo::visit_mut_stmts(std::vector<kuv_ast::Stmt>& stmts) {
  for (kuv_ast::Stmt& s : stmts) {
    visit_mut_stmt(s);
    if (is_block(s)) s = do_block(std::move(s));
  }
}

void BlockDo::visit_mut_labeled_stmt(kuv_ast::LabeledStmt& s) {
  visit_mut_stmt(*s.body);
  if (!is_do_label(s) && is_block(*s.body)) *s.body = do_block(std::move(*s.body));
}

}  // namespace kuv_swift_transforms
