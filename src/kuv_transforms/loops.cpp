#include "kuv_transforms/loops.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "kuv_common/interned_str.hpp"
#include "kuv_utils/stmt_utils.hpp"
#include "kuv_visit/splice.hpp"

namespace kuv_transforms {
namespace {

using kuv_common::InternedStr;

// Puts a copy of the loop's update before every `continue` that targets the
// loop: an unlabelled one outside inner loops, or one naming a label of the
// loop. Functions and classes cannot continue an outer loop, so expressions
// and declarations are not entered.
class ContinueUpdate : public kuv_visit::SpliceMut<ContinueUpdate> {
 public:
  ContinueUpdate(const kuv_ast::Expr& update, const std::vector<InternedStr>& labels)
      : update_(update), labels_(labels) {}

  void splice_stmt(kuv_ast::Stmt& stmt) {
    const auto* jump = std::get_if<kuv_ast::ContinueStmt>(&stmt);
    if (jump != nullptr && targets_loop(*jump)) {
      replace_current(kuv_ast::ExprStmt{.span = {}, .expr = kuv_ast::Box<kuv_ast::Expr>(update_)},
                      std::move(stmt));
      return;
    }
    kuv_visit::visit_mut_stmt(*this, stmt);
  }

  void visit_mut_expr(kuv_ast::Expr&) {}
  void visit_mut_decl(kuv_ast::Decl&) {}

  void visit_mut_while_stmt(kuv_ast::WhileStmt& s) {
    inner_loop(s, kuv_visit::visit_mut_while_stmt<ContinueUpdate>);
  }
  void visit_mut_do_while_stmt(kuv_ast::DoWhileStmt& s) {
    inner_loop(s, kuv_visit::visit_mut_do_while_stmt<ContinueUpdate>);
  }
  void visit_mut_for_stmt(kuv_ast::ForStmt& s) {
    inner_loop(s, kuv_visit::visit_mut_for_stmt<ContinueUpdate>);
  }
  void visit_mut_for_in_stmt(kuv_ast::ForInStmt& s) {
    inner_loop(s, kuv_visit::visit_mut_for_in_stmt<ContinueUpdate>);
  }
  void visit_mut_for_of_stmt(kuv_ast::ForOfStmt& s) {
    inner_loop(s, kuv_visit::visit_mut_for_of_stmt<ContinueUpdate>);
  }

 private:
  bool targets_loop(const kuv_ast::ContinueStmt& jump) const {
    if (!jump.label) return inner_loops_ == 0;
    return std::find(labels_.begin(), labels_.end(), jump.label->sym) != labels_.end();
  }

  template <class Loop>
  void inner_loop(Loop& loop, void (*walk)(ContinueUpdate&, Loop&)) {
    ++inner_loops_;
    walk(*this, loop);
    --inner_loops_;
  }

  const kuv_ast::Expr& update_;
  const std::vector<InternedStr>& labels_;
  size_t inner_loops_ = 0;
};

kuv_ast::Stmt block(kuv_common::SourceSpan span, kuv_ast::Stmt first, kuv_ast::Stmt second) {
  std::vector<kuv_ast::Stmt> stmts;
  stmts.push_back(std::move(first));
  stmts.push_back(std::move(second));
  return kuv_ast::BlockStmt{.span = span, .stmts = std::move(stmts)};
}

// The `while` loop doing what `loop` did; `labels` are the labels the `for`
// carried (the `continue`s naming them target it).
kuv_ast::Stmt to_while(kuv_ast::ForStmt& loop, const std::vector<InternedStr>& labels) {
  const kuv_common::SourceSpan span = loop.span;
  kuv_ast::Box<kuv_ast::Expr> test =
      loop.test
          ? std::move(*loop.test)
          : kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Lit(kuv_ast::Bool{.span = span, .value = true}));
  std::vector<kuv_ast::Stmt> stmts;
  if (auto* body = std::get_if<kuv_ast::BlockStmt>(&*loop.body)) {
    stmts = std::move(body->stmts);
  } else {
    stmts.push_back(std::move(*loop.body));
  }
  if (loop.update) {
    ContinueUpdate continues(**loop.update, labels);
    continues.visit_mut_stmts(stmts);
    stmts.push_back(kuv_ast::ExprStmt{.span = {}, .expr = std::move(*loop.update)});
  }
  return kuv_ast::WhileStmt{
      .span = span,
      .test = std::move(test),
      .body =
          kuv_ast::Box<kuv_ast::Stmt>(kuv_ast::BlockStmt{.span = {}, .stmts = std::move(stmts)}),
  };
}

}  // namespace

namespace {

// Replaces the `for` that `stmt` holds (directly or inside labels) by its
// `while` form. Out of line: the walk recurses through every statement, and
// the rewrite's locals would otherwise sit in each of its frames, which
// limits how deeply nested the statements it can walk may be.
[[gnu::noinline]] void rewrite_for(kuv_ast::Stmt& stmt, bool wrap_in_run) {
  // The labels directly around a `for`, outermost first, belong to its loop.
  std::vector<kuv_ast::LabeledStmt*> shells;
  kuv_ast::Stmt* inner = &stmt;
  while (auto* labeled = std::get_if<kuv_ast::LabeledStmt>(inner)) {
    shells.push_back(labeled);
    inner = &*labeled->body;
  }
  auto& loop = std::get<kuv_ast::ForStmt>(*inner);
  std::vector<InternedStr> labels;
  labels.reserve(shells.size());
  for (const kuv_ast::LabeledStmt* shell : shells) labels.push_back(shell->label.sym);

  const kuv_common::SourceSpan span = loop.span;
  std::optional<kuv_ast::VarDeclOrExpr> init = std::move(loop.init);
  // The loop takes the place of the `for` inside its labels.
  *inner = to_while(loop, labels);
  if (init) {
    kuv_ast::Stmt first =
        std::holds_alternative<kuv_ast::Box<kuv_ast::VarDecl>>(*init)
            ? kuv_ast::Stmt(
                  kuv_ast::Decl(std::move(std::get<kuv_ast::Box<kuv_ast::VarDecl>>(*init))))
            : kuv_ast::Stmt(kuv_ast::ExprStmt{
                  .span = {}, .expr = std::move(std::get<kuv_ast::Box<kuv_ast::Expr>>(*init))});
    kuv_ast::Stmt labelled_loop = std::move(stmt);
    kuv_ast::Stmt scope = block(span, std::move(first), std::move(labelled_loop));
    stmt = wrap_in_run ? kuv_utils::labelled("run", std::move(scope)) : std::move(scope);
  }
}

}  // namespace

void For::visit_mut_stmt(kuv_ast::Stmt& stmt) {
  const kuv_ast::Stmt* inner = &stmt;
  while (const auto* labeled = std::get_if<kuv_ast::LabeledStmt>(inner)) inner = &*labeled->body;
  if (std::holds_alternative<kuv_ast::ForStmt>(*inner)) rewrite_for(stmt, wrap_in_run_);
  // Loops in the body and in the initializer's expressions.
  kuv_visit::visit_mut_stmt(*this, stmt);
}

void ForIn::visit_mut_for_in_stmt(kuv_ast::ForInStmt& stmt) {
  if (auto* decl = std::get_if<kuv_ast::Box<kuv_ast::VarDecl>>(&stmt.left);
      decl != nullptr && (*decl)->decls.size() == 1) {
    if (auto* name = std::get_if<kuv_ast::BindingIdent>(&(*decl)->decls.front().name)) {
      kuv_ast::BindingIdent binding = std::move(*name);
      stmt.left = kuv_ast::Pat(std::move(binding));
    }
  }
  kuv_visit::visit_mut_for_in_stmt(*this, stmt);
}

}  // namespace kuv_transforms
