// The expression simplifier: an in-place pass over a loaded module that
// replaces what is known at compile time by its value, by JavaScript's rules,
// and never drops a side effect. It folds unary, binary, logical and
// conditional operators, `length`, index and property reads of string, array
// and object literals, and tidies redundant parentheses, sequences, spreads
// and the `(0, callee)` forms of calls. Whatever it cannot decide stays as
// written.
//
// One pass object serves one module and is used once. Its two flags follow
// the position in the tree (they are restored whenever the construct that set
// them is left): `in_assign_target` keeps member reads that are written to
// from being folded, and `visiting_callee` keeps a callee's `this` binding
// (a member callee) and direct `eval` from changing meaning.
//
// No fold makes a sequence where the source wrote none, since neither target
// has a comma operator: a folded value is no `(0, value)` (a callee that
// becomes a member or `eval` is made indirect by its call), and a fold whose
// replaced operands do something beyond giving their values is left undone,
// unless the operand is a sequence already, whose effects the value ends.
//
// The node loader runs it after the resolver, with the resolver's unresolved
// mark: an identifier carrying that mark's context is a global.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/span.hpp"
#include "kuv_utils/expr_ext.hpp"
#include "kuv_utils/value.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_optimization {

class SimplifyExpr : public kuv_visit::VisitMutSkipTypeEntries<SimplifyExpr> {
 public:
  explicit SimplifyExpr(kuv_utils::ExprCtx ctx) : expr_ctx_(ctx) {}

  // Whether any rule that reports itself rewrote something.
  bool changed() const { return changed_; }
  const kuv_utils::ExprCtx& expr_ctx() const { return expr_ctx_; }

  // Statement lists: each is simplified by a child pass with clear flags.
  void visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items);
  void visit_mut_stmts(std::vector<kuv_ast::Stmt>& stmts);
  // Statements whose bodies are nested statements, and the loop heads.
  void visit_mut_if_stmt(kuv_ast::IfStmt& n);
  void visit_mut_while_stmt(kuv_ast::WhileStmt& n);
  void visit_mut_do_while_stmt(kuv_ast::DoWhileStmt& n);
  void visit_mut_labeled_stmt(kuv_ast::LabeledStmt& n);
  void visit_mut_for_stmt(kuv_ast::ForStmt& n);
  void visit_mut_for_in_stmt(kuv_ast::ForInStmt& n);
  void visit_mut_for_of_stmt(kuv_ast::ForOfStmt& n);
  void visit_mut_with_stmt(kuv_ast::WithStmt& n);

  void visit_mut_expr(kuv_ast::Expr& e);
  void visit_mut_bin_expr(kuv_ast::BinExpr& n);
  void visit_mut_assign_expr(kuv_ast::AssignExpr& n);
  void visit_mut_update_expr(kuv_ast::UpdateExpr& n);
  void visit_mut_call_expr(kuv_ast::CallExpr& n);
  void visit_mut_seq_expr(kuv_ast::SeqExpr& n);
  void visit_mut_tagged_tpl(kuv_ast::TaggedTpl& n);
  void visit_mut_opt_chain_expr(kuv_ast::OptChainExpr&) {}
  void visit_mut_pat(kuv_ast::Pat& p);
  void visit_mut_prop_or_spreads(std::vector<kuv_ast::PropOrSpread>& props);

  // Operator evaluation on operands whose values may be known. Each answer
  // is unknown whenever folding must not happen.
  //
  // `op` one of - * / % ** | ^ & and +; the length rule keeps a result
  // whose text would be longer than the source it replaces.
  kuv_utils::NumValue perform_arithmetic_op(kuv_ast::BinaryOp op, const kuv_ast::Expr& l,
                                            const kuv_ast::Expr& r) const;
  // `op` one of << >> >>>, on number literals only.
  static kuv_utils::NumValue try_fold_shift(const kuv_utils::ExprCtx& ctx, kuv_ast::BinaryOp op,
                                            const kuv_ast::Expr& l, const kuv_ast::Expr& r);
  // Whether l < r; `will_negate` when the caller negates the answer (<=, >=).
  kuv_utils::BoolValue perform_abstract_rel_cmp(const kuv_ast::Expr& l, const kuv_ast::Expr& r,
                                                bool will_negate) const;
  kuv_utils::BoolValue perform_abstract_eq_cmp(kuv_common::SourceSpan span, const kuv_ast::Expr& l,
                                               const kuv_ast::Expr& r) const;
  kuv_utils::BoolValue perform_strict_eq_cmp(const kuv_ast::Expr& l, const kuv_ast::Expr& r) const;
  // Whether the expression certainly is no object (by its form alone).
  static bool is_non_obj(const kuv_ast::Expr& e);

 private:
  SimplifyExpr child() const { return SimplifyExpr(expr_ctx_); }
  // A statement list, by a child pass whose flags start clear.
  template <class Item>
  void simplify_list(std::vector<Item>& items);
  // A nested statement: visited with `in_assign_target` clear.
  void visit_nested_stmt(kuv_ast::Stmt& s);

  // The rewrite of `e` itself once its children are done.
  void simplify_node(kuv_ast::Expr& e);
  // `simplify_node`, with the answers for a `+` handed from below and on.
  void finish_node(kuv_ast::Expr& e);
  bool hold_add();
  void take_held_add(bool held);
  // How a call's callee is walked once `prepare_callee` has tidied it: as a
  // whole expression, as a sequence, or not at all.
  enum class CalleeWalk { Whole, Sequence, None };
  CalleeWalk prepare_callee(kuv_ast::Expr& callee, bool& kept_form);
  void keep_indirect(kuv_ast::Expr& callee);
  void flatten_array_spreads(kuv_ast::ArrayLit& arr);
  void inline_object_spreads(kuv_ast::ObjectLit& obj);
  void fold_unary(kuv_ast::Expr& e);
  void fold_bin(kuv_ast::Expr& e);
  // Folds at once the string literals that `+` joins at the bottom of the
  // left-nested chain `e` heads, to what folding link by link would give:
  // that would make (and intern) at each link the text of all below it,
  // quadratic in the chain's length.
  void fold_string_run(kuv_ast::Expr& e);
  void fold_logical(kuv_ast::Expr& e);
  void fold_cond(kuv_ast::Expr& e);
  void fold_member(kuv_ast::Expr& e);
  // Whether a fold may replace `operand` by a value: it does nothing else, or
  // it is a sequence the source wrote, which keeps its effects in front.
  bool may_replace(const kuv_ast::Expr& operand) const;

  // A number as an expression: the literal, or the global `NaN` spanning
  // `span` for NaN.
  kuv_ast::Expr number_value(double v, kuv_common::SourceSpan span) const;

  kuv_utils::ExprCtx expr_ctx_;
  bool changed_ = false;
  bool in_assign_target_ = false;
  bool visiting_callee_ = false;
  // Set while the left operand of a `+` is visited: that operand is no head
  // of a chain of `+`.
  bool left_of_add_ = false;
  // The analyses' answers for the `+` whose rewrite ended last, unless it
  // was rewritten: what the rewrite of the node above reads of its left
  // operand, instead of walking down a chain of `+` again at every link.
  std::optional<kuv_utils::KnownExpr> last_add_;
  // Those of the left operands whose right operands are being walked.
  std::vector<kuv_utils::KnownExpr> held_adds_;
};

// The pass for a module resolved with `unresolved_mark`.
SimplifyExpr expr_simplifier(kuv_common::HygieneMark unresolved_mark);

// The boolean literal `b` (with `span`) after the side effects of
// `operands`, which it replaces.
kuv_ast::Expr make_bool_expr(const kuv_utils::ExprCtx& ctx, kuv_common::SourceSpan span, bool b,
                             std::vector<kuv_ast::Box<kuv_ast::Expr>> operands);

}  // namespace kuv_transforms_optimization
