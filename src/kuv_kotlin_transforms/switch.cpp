#include <string>

#include "kuv_kotlin_transforms/passes.hpp"

namespace kuv_kotlin_transforms {

namespace {

using kuv_ast::Stmt;
using kuv_ast::SwitchCase;

// The list holding the last statement of `stmts`, looking into the last
// statement of trailing nested blocks; null when that statement does not
// exist (an empty list, or an empty block at the end).
template <class Stmts>
Stmts* last_list(Stmts& stmts) {
  Stmts* list = &stmts;
  while (!list->empty()) {
    auto* block = std::get_if<kuv_ast::BlockStmt>(&list->back());
    if (block == nullptr) return list;
    list = &block->stmts;
  }
  return nullptr;
}

const Stmt* last_stmt(const std::vector<Stmt>& stmts) {
  const std::vector<Stmt>* list = last_list(stmts);
  return list != nullptr ? &list->back() : nullptr;
}

// Whether control cannot run on from the case into the next one.
bool ends_with_jump(const std::vector<Stmt>& stmts) {
  const Stmt* last = last_stmt(stmts);
  if (last == nullptr) return false;
  switch (last->kind()) {
    case Stmt::Kind::Break:
    case Stmt::Kind::Continue:
    case Stmt::Kind::Return:
    case Stmt::Kind::Throw:
      return true;
    default:
      return false;
  }
}

// Removes a trailing unlabelled `break` (looking into trailing blocks).
void remove_trailing_break(std::vector<Stmt>& stmts) {
  std::vector<Stmt>* list = last_list(stmts);
  if (list == nullptr) return;
  const auto* brk = std::get_if<kuv_ast::BreakStmt>(&list->back());
  if (brk != nullptr && !brk->label) list->pop_back();
}

void append_copies(std::vector<Stmt>& to, const std::vector<Stmt>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// Counts the statements and expressions of a statement list.
struct CountNodes : kuv_visit::VisitSkipAllTypes<CountNodes> {
  size_t n = 0;
  void visit_stmt(const Stmt& s) {
    ++n;
    kuv_visit::visit_stmt(*this, s);
  }
  void visit_expr(const kuv_ast::Expr& e) {
    ++n;
    kuv_visit::visit_expr(*this, e);
  }
};

}  // namespace

void Switch::visit_mut_module(kuv_ast::Module& m) {
  copied_ = 0;
  error_.reset();
  kuv_visit::visit_mut_module(*this, m);
}

bool Switch::may_copy(const std::vector<Stmt>& stmts) {
  if (error_) return false;
  CountNodes count;
  for (const Stmt& s : stmts) kuv_visit::visit_with(s, count);
  copied_ += count.n;
  if (copied_ <= kCopyBudget) return true;
  error_ = kuv_visit::PassError{.message = "switch cases falling through would copy more than " +
                                           std::to_string(kCopyBudget) + " syntax nodes"};
  return false;
}

// The statements case `i` runs after its own when it falls through: those of
// every following case up to and including the first that cannot fall
// through further or is the default case (or to the end of the switch). A
// case written without statements only takes the default's: when a case with
// statements comes first, the case joins its conditions instead.
std::vector<Stmt> Switch::fall_through(const std::vector<SwitchCase>& cases, size_t i) {
  std::vector<Stmt> added;
  const bool written_empty = cases[i].cons.empty();
  if (!written_empty && ends_with_jump(cases[i].cons)) return added;
  for (size_t j = i + 1; j < cases.size(); ++j) {
    const SwitchCase& next = cases[j];
    if (written_empty && next.test) {
      if (!next.cons.empty()) break;
      continue;
    }
    if (!may_copy(next.cons)) return {};
    append_copies(added, next.cons);
    if (!next.test || ends_with_jump(next.cons)) break;
  }
  return added;
}

// Switches nested in the cases are reshaped first, so that a copy is made
// of a finished switch and is not walked again.
void Switch::visit_mut_switch_stmt(kuv_ast::SwitchStmt& s) {
  kuv_visit::visit_mut_switch_stmt(*this, s);
  if (error_) return;
  std::vector<SwitchCase>& cases = s.cases;
  const size_t n = cases.size();
  std::vector<bool> written_empty(n);
  for (size_t i = 0; i < n; ++i) written_empty[i] = cases[i].cons.empty();

  // Copies are taken from the cases as written, so every chain is computed
  // before any case grows.
  std::vector<std::vector<Stmt>> added(n);
  for (size_t i = 0; i < n; ++i) {
    if (cases[i].test) added[i] = fall_through(cases, i);
  }
  for (size_t i = 0; i < n; ++i) {
    for (Stmt& stmt : added[i]) cases[i].cons.push_back(std::move(stmt));
  }

  for (size_t i = 0; i < n; ++i) {
    SwitchCase& c = cases[i];
    remove_trailing_break(c.cons);
    // A case that only broke out does nothing, which an empty block says:
    // the printer joins a case without statements to the next one. The
    // default case has no next one to join.
    if (c.cons.empty() && (!written_empty[i] || !c.test)) c.cons.push_back(kuv_ast::BlockStmt{});
    if (c.cons.size() >= 2) {
      kuv_ast::BlockStmt block{.stmts = std::move(c.cons)};
      c.cons.clear();
      c.cons.push_back(std::move(block));
    }
  }

  // Cases without statements lend their conditions to the next case that
  // has statements; conditions left at the end run nothing and go.
  std::vector<SwitchCase> merged;
  merged.reserve(n);
  std::vector<kuv_ast::Box<kuv_ast::Expr>> pending;
  for (SwitchCase& c : cases) {
    if (!c.test) {
      merged.push_back(std::move(c));
      continue;
    }
    if (c.cons.empty()) {
      pending.push_back(std::move(*c.test));
      continue;
    }
    if (!pending.empty()) {
      pending.push_back(std::move(*c.test));
      c.test = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::SeqExpr{.exprs = std::move(pending)});
      pending.clear();
    }
    merged.push_back(std::move(c));
  }
  cases = std::move(merged);
}

}  // namespace kuv_kotlin_transforms
