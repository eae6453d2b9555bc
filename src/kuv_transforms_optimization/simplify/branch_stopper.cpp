// The search for statements that would leave a construct early: a
// `return`, `throw`, `break` or `continue` standing inside an `if` or a
// `switch` (the plain check), and, for the body of a loop run once or of a
// switch case, a jump out of that loop or switch from below the body's own
// list, which replacing the construct by its body would change.
#include <algorithm>
#include <utility>

#include "kuv_transforms_optimization/simplify/branch.hpp"
#include "kuv_utils/node_access.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_optimization {

using namespace kuv_ast;
using kuv_common::InternedStr;
using kuv_utils::as;

namespace {

// Which construct's body the finder is started on.
enum class Body : uint8_t { None, Loop, Case };

class StopperFinder : public kuv_visit::VisitSkipAllTypes<StopperFinder> {
 public:
  bool in_conditional = false;
  bool found = false;
  // Whether conditional stoppers count; off when only jumps out of the
  // construct are sought.
  bool conditional_rule = true;
  Body body = Body::None;
  // The loop's own labels (a loop body only).
  std::span<const InternedStr> labels;

  // Walks the statements of a body's own list, each one directly in it.
  void body_list(std::span<const Stmt> stmts) {
    for (const Stmt& s : stmts) {
      if (found) return;
      visit_stmt(s);
    }
  }

  void visit_stmt(const Stmt& s) {
    if (found) return;
    ++level_;
    kuv_visit::visit_stmt(*this, s);
    --level_;
  }

  void visit_return_stmt(const ReturnStmt&) { conditional(); }
  void visit_throw_stmt(const ThrowStmt&) { conditional(); }
  void visit_break_stmt(const BreakStmt& b) {
    if (b.label) return;
    conditional();
    if (body != Body::None && level_ > 1 && loops_ == 0 && switches_ == 0) found = true;
  }
  void visit_continue_stmt(const ContinueStmt& c) {
    if (c.label) {
      if (body == Body::Loop && std::ranges::find(labels, c.label->sym) != labels.end()) {
        found = true;
      }
      return;
    }
    conditional();
    if (body == Body::Loop && level_ > 1 && loops_ == 0) found = true;
  }

  void visit_if_stmt(const IfStmt& s) {
    bool old = std::exchange(in_conditional, true);
    visit_stmt(*s.cons);
    if (s.alt) visit_stmt(**s.alt);
    in_conditional = old;
  }
  void visit_switch_stmt(const SwitchStmt& s) {
    visit_expr(*s.discriminant);
    ++switches_;
    for (const SwitchCase& c : s.cases) {
      if (c.test) visit_expr(**c.test);
      bool old = std::exchange(in_conditional, true);
      for (const Stmt& st : c.cons) visit_stmt(st);
      in_conditional = old;
    }
    --switches_;
  }

  void visit_while_stmt(const WhileStmt& s) {
    loop([&] { kuv_visit::visit_while_stmt(*this, s); });
  }
  void visit_do_while_stmt(const DoWhileStmt& s) {
    loop([&] { kuv_visit::visit_do_while_stmt(*this, s); });
  }
  void visit_for_stmt(const ForStmt& s) {
    loop([&] { kuv_visit::visit_for_stmt(*this, s); });
  }
  void visit_for_in_stmt(const ForInStmt& s) {
    loop([&] { kuv_visit::visit_for_in_stmt(*this, s); });
  }
  void visit_for_of_stmt(const ForOfStmt& s) {
    loop([&] { kuv_visit::visit_for_of_stmt(*this, s); });
  }

  // What runs later, or in a scope of its own, is not searched; a method's
  // computed key is.
  void visit_fn_decl(const FnDecl&) {}
  void visit_class_decl(const ClassDecl&) {}
  void visit_fn_expr(const FnExpr&) {}
  void visit_class_expr(const ClassExpr&) {}
  void visit_method_prop(const MethodProp& m) { visit_prop_name(m.key); }

 private:
  void conditional() {
    if (conditional_rule && in_conditional) found = true;
  }
  template <class F>
  void loop(F walk) {
    ++loops_;
    walk();
    --loops_;
  }

  // Statement nesting below the body's list: 1 directly in it.
  uint32_t level_ = 0;
  uint32_t loops_ = 0;
  uint32_t switches_ = 0;
};

}  // namespace

bool has_conditional_stopper(std::span<const Stmt> stmts) {
  StopperFinder finder;
  for (const Stmt& s : stmts) kuv_visit::visit_with(s, finder);
  return finder.found;
}

bool loop_body_has_stopper(const Stmt& loop, std::span<const InternedStr> labels) {
  StopperFinder finder;
  finder.body = Body::Loop;
  finder.labels = labels;
  const auto* d = as<DoWhileStmt>(loop);
  if (d == nullptr) {
    kuv_visit::visit_with(loop, finder);
    return finder.found;
  }
  if (const auto* b = as<BlockStmt>(*d->body)) {
    finder.body_list(b->stmts);
  } else {
    finder.body_list(std::span<const Stmt>(d->body.get(), 1));
  }
  finder.visit_expr(*d->test);
  return finder.found;
}

bool case_body_has_stopper(std::span<const Stmt> body) {
  StopperFinder finder;
  finder.body = Body::Case;
  finder.body_list(body);
  return finder.found;
}

bool case_body_breaks_out(std::span<const Stmt> body) {
  StopperFinder finder;
  finder.body = Body::Case;
  finder.conditional_rule = false;
  finder.body_list(body);
  return finder.found;
}

}  // namespace kuv_transforms_optimization
