// The members of LabelBareBlocks, for the source that instantiates it.
#pragma once

#include <utility>
#include <variant>

#include "kuv_transforms/label_bare_blocks.hpp"
#include "kuv_utils/stmt_utils.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms {

namespace label_bare_blocks {

inline bool is_block(const kuv_ast::Stmt& s) { return s.kind() == kuv_ast::Stmt::Kind::Block; }

}  // namespace label_bare_blocks

template <class Settings>
void LabelBareBlocks<Settings>::visit_mut_module(kuv_ast::Module& m) {
  kuv_visit::visit_mut_module(*this, m);
}

template <class Settings>
void LabelBareBlocks<Settings>::visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items) {
  if constexpr (!Settings::kModuleItems) {
    // The default walk leaves the module's own blocks bare but still reaches the statement lists
    // inside them.
    kuv_visit::visit_mut_module_items(*this, items);
  } else {
    for (kuv_ast::ModuleItem& item : items) {
      kuv_visit::visit_mut_module_item(*this, item);
      if (auto* s = std::get_if<kuv_ast::Stmt>(&item.base());
          s && label_bare_blocks::is_block(*s)) {
        *s = kuv_utils::labelled(Settings::kLabel, std::move(*s));
      }
    }
  }
}

template <class Settings>
void LabelBareBlocks<Settings>::visit_mut_stmts(std::vector<kuv_ast::Stmt>& stmts) {
  // Each statement is walked before it is tested, so nested blocks are labelled from the inside
  // out: with the label `run`, `{ { a } }` among other statements becomes `run: { run: { a } }`.
  for (kuv_ast::Stmt& s : stmts) {
    this->visit_mut_stmt(s);
    if (label_bare_blocks::is_block(s)) s = kuv_utils::labelled(Settings::kLabel, std::move(s));
  }
}

template <class Settings>
void LabelBareBlocks<Settings>::visit_mut_switch_case(kuv_ast::SwitchCase& c) {
  if constexpr (Settings::kCaseBodies) {
    kuv_visit::visit_mut_switch_case(*this, c);
  } else {
    // The case's statements are its branch body: only what they hold is
    // walked.
    this->visit_mut_opt_expr(c.test);
    // Goes statement by statement instead of through visit_mut_stmts, which would label the case's
    // direct blocks; lists nested inside those blocks still pass through it.
    for (kuv_ast::Stmt& s : c.cons) this->visit_mut_stmt(s);
  }
}

template <class Settings>
void LabelBareBlocks<Settings>::visit_mut_labeled_stmt(kuv_ast::LabeledStmt& s) {
  this->visit_mut_stmt(*s.body);
  // A body already under kLabel is left alone, or it would be wrapped twice. With the label `run`,
  // `outer: { a }` becomes `outer: run: { a }`, so `outer` still names the statement.
  if (s.label.sym.view() != Settings::kLabel && label_bare_blocks::is_block(*s.body)) {
    *s.body = kuv_utils::labelled(Settings::kLabel, std::move(*s.body));
  }
}

}  // namespace kuv_transforms
