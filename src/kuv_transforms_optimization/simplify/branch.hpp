// The dead-branch remover: an in-place pass that deletes code which can
// never run and statements whose only product is a value nothing reads,
// keeping every side effect and every name that removed code declared with
// `var` or as a function.
//
// One visitor with one state, in four parts:
//   branch.cpp         the statement walk and the rewrite of single statements
//   branch_list.cpp    statement lists and module item lists (fold_stmt_like)
//   branch_expr.cpp    expressions, patterns, `for` heads and ignore_result
//   branch_switch.cpp  switch statements
//   branch_stopper.cpp the search for statements that leave a construct early
//
// Beyond the plain rules, the pass never turns a `break` or `continue` into
// one that means something else: a loop run once, or a switch case, is only
// replaced by its body when no statement in it would still jump out of the
// construct the replacement removes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_utils/expr_ext.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_optimization {

class Remover : public kuv_visit::VisitMutSkipTypeEntries<Remover> {
 public:
  // Queries made with the module's unresolved context; reads of unresolved
  // names are never taken as free of effects.
  kuv_utils::ExprCtx expr_ctx;
  // Set by the rewrites that say so; never reset.
  bool changed = false;
  // Set while an element of a statement list is visited: whether a list
  // about to be rewritten is itself an element's part. Decides whether a
  // lone non-string literal statement (`10n;`) goes.
  bool in_list_element = false;

  explicit Remover(kuv_utils::ExprCtx ctx) : expr_ctx(ctx) {}

  // Statement lists.
  void visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items);
  void visit_mut_stmts(std::vector<kuv_ast::Stmt>& stmts);
  template <class T>
  void fold_stmt_like(std::vector<T>& list);

  // Statements: children first, then the statement taken out, rewritten and
  // put back.
  void visit_mut_stmt(kuv_ast::Stmt& s);
  void visit_mut_switch_stmt(kuv_ast::SwitchStmt& s);
  void visit_mut_for_stmt(kuv_ast::ForStmt& s);

  // Expressions and patterns.
  void visit_mut_expr(kuv_ast::Expr& e);
  void visit_mut_seq_expr(kuv_ast::SeqExpr& e);
  void visit_mut_pat(kuv_ast::Pat& p);
  void visit_mut_array_pat(kuv_ast::ArrayPat& p);
  void visit_mut_object_pat_prop(kuv_ast::ObjectPatProp& p);

 private:
  // The rewrite of an expression whose children were visited.
  void rewrite_expr(kuv_ast::Expr& e);
  // Whether the list rewrite changes anything at a statement of the list
  // (given whether the list is an element's part, and whether the statement
  // is the list's last).
  bool rewrites_in_list(const kuv_ast::Stmt& s, bool was_in_list_element, bool is_last) const;
  // Declarations and expression statements rewritten where they stand.
  void rewrite_in_place(kuv_ast::Stmt& s);
  // Whether `rewrite_stmt` may change a statement of this kind.
  static bool rewrites(kuv_ast::Stmt::Kind kind);
  // The replacement of a statement whose children were visited.
  kuv_ast::Stmt rewrite_stmt(kuv_ast::Stmt s, std::span<const kuv_common::InternedStr> labels);
  kuv_ast::Stmt rewrite_if(kuv_ast::IfStmt s);
  kuv_ast::Stmt rewrite_do_while(kuv_ast::DoWhileStmt s,
                                 std::span<const kuv_common::InternedStr> labels);
  kuv_ast::Stmt rewrite_try(kuv_ast::TryStmt s);
  kuv_ast::Stmt rewrite_switch(kuv_ast::SwitchStmt s);
  // `s` given the full statement visit once more, in the place of the
  // statement it replaces.
  kuv_ast::Stmt revisit(kuv_ast::Stmt s, std::span<const kuv_common::InternedStr> labels = {});

  // The labels written directly around the statement being visited.
  std::vector<kuv_common::InternedStr> labels_;
  // Set while a kept block's list is rewritten a second time: a block nested
  // in it was rewritten already, and its list is not rewritten twice more,
  // so nested blocks cost a visit per level rather than doubling per level.
  bool in_second_rewrite_ = false;
};

// The pass for a module resolved with `unresolved_mark`.
Remover dead_branch_remover(kuv_common::HygieneMark unresolved_mark);

// The number of statement levels `s` adds: 0 for blocks, labelled
// statements, switches, declarations and expression statements; 1 plus the
// deeper branch for `if`; 1 plus the body for loops and `with`; 1 otherwise.
uint32_t stmt_depth(const kuv_ast::Stmt& s);

// The body of a loop that runs exactly once, as a block that can stand in
// the loop's place: everything from the first `return` or `throw` on is cut
// after it, and from the first unlabelled `break` or `continue` on,
// including it.
kuv_ast::Stmt prepare_loop_body_for_inlining(kuv_ast::Stmt s);

// Whether some `return`, `throw` or unlabelled `break`/`continue` in the
// statements stands inside an `if` or a `switch`, at any depth (functions
// and classes are not entered, arrow functions are).
bool has_conditional_stopper(std::span<const kuv_ast::Stmt> stmts);

// Whether the body of a loop that would run once has a statement that would
// still jump: a conditional stopper as above, an unlabelled `break` or
// `continue` below the body's own list that no loop nested in the body
// encloses (for `break`, no nested switch either), or a `continue` to one of
// the loop's own labels.
bool loop_body_has_stopper(const kuv_ast::Stmt& loop,
                           std::span<const kuv_common::InternedStr> labels);

// Whether a case body has a conditional stopper, or an unlabelled `break`
// below its own list that no nested loop or switch encloses.
bool case_body_has_stopper(std::span<const kuv_ast::Stmt> body);

// Whether a case body has an unlabelled `break` below its own list that no
// nested loop or switch encloses: one that leaves the switch from inside
// another statement.
bool case_body_breaks_out(std::span<const kuv_ast::Stmt> body);

// What remains of `e` when its value is not needed: its side effects as one
// expression, or nothing. A string literal stays unless
// `drop_string_literals` is set or it is empty.
std::optional<kuv_ast::Expr> ignore_result(kuv_ast::Expr e, bool drop_string_literals,
                                           const kuv_utils::ExprCtx& ctx);

namespace branch_detail {

// Shared by the parts of the pass.
kuv_common::SourceSpan dummy_span();
kuv_ast::Stmt empty_stmt(kuv_common::SourceSpan span);
kuv_ast::Stmt expr_stmt(kuv_common::SourceSpan span, kuv_ast::Expr e);
kuv_ast::Stmt block_stmt(kuv_common::SourceSpan span, std::vector<kuv_ast::Stmt> stmts);
// A `var` declaration with the dummy span, no initializers.
kuv_ast::Stmt var_stmt(std::vector<kuv_ast::VarDeclarator> decls);
// One declarator without initializer per name that hoisting `s` declares.
void hoisted_declarators(const kuv_ast::Stmt& s, std::vector<kuv_ast::VarDeclarator>& out);
// The var declaration of `s`, or none when it declares no name.
std::optional<kuv_ast::Stmt> var_decl_of(const kuv_ast::Stmt& s);
bool is_terminator(const kuv_ast::Stmt& s);
// Class, function, `let` or `const` declaration.
bool is_block_scoped_decl(const kuv_ast::Stmt& s);

}  // namespace branch_detail

}  // namespace kuv_transforms_optimization
