// The parenthesis fixer: makes the parentheses of a module agree with
// operator precedence and with the places where an expression may not begin
// a statement. It first drops every parenthesized-expression node it can
// (and every one-element sequence), then re-inserts them exactly where the
// grouping of the tree or a statement start needs them. On the way it
// flattens nested sequences, drops function, arrow and literal values that
// sit in non-final sequence positions (keeping one as a padding value),
// removes empty class members and puts an `if` consequent that would capture
// a following `else` into a block.
//
// Run once per bundle after renaming; the rewritten trees of earlier passes
// may carry parentheses anywhere, or none at all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/span.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_base::fixer {

// What the enclosing construct requires of the expression being fixed.
enum class FixerContext : uint8_t {
  // May stand at the start of a statement.
  Default,
  // The callee of a call.
  Callee,
  // The callee of a `new` expression.
  CalleeNew,
  // A single expression, where a top-level comma would change the meaning.
  Forced,
  // Delimited, so a top-level comma does not matter.
  Free,
};

class Fixer : public kuv_visit::VisitMutSkipAllTypes<Fixer> {
 public:
  explicit Fixer(kuv_common::CommentStore* comments) : comments_(comments) {}

  void visit_mut_module(kuv_ast::Module& m);
  void visit_mut_expr(kuv_ast::Expr& e);
  void visit_mut_stmt(kuv_ast::Stmt& s);
  void visit_mut_expr_stmt(kuv_ast::ExprStmt& s);
  void visit_mut_for_stmt(kuv_ast::ForStmt& s);
  void visit_mut_for_of_stmt(kuv_ast::ForOfStmt& s);
  void visit_mut_if_stmt(kuv_ast::IfStmt& s);
  void visit_mut_var_declarator(kuv_ast::VarDeclarator& d);
  void visit_mut_array_lit(kuv_ast::ArrayLit& a);
  void visit_mut_call_expr(kuv_ast::CallExpr& c);
  void visit_mut_opt_call(kuv_ast::OptCall& c);
  void visit_mut_new_expr(kuv_ast::NewExpr& n);
  void visit_mut_member_expr(kuv_ast::MemberExpr& m);
  void visit_mut_computed_prop_name(kuv_ast::ComputedPropName& c);
  void visit_mut_prop_name(kuv_ast::PropName& p);
  void visit_mut_unary_expr(kuv_ast::UnaryExpr& u);
  void visit_mut_bin_expr(kuv_ast::BinExpr& b);
  void visit_mut_assign_expr(kuv_ast::AssignExpr& a);
  void visit_mut_cond_expr(kuv_ast::CondExpr& c);
  void visit_mut_seq_expr(kuv_ast::SeqExpr& s);
  void visit_mut_arrow_expr(kuv_ast::ArrowExpr& a);
  void visit_mut_yield_expr(kuv_ast::YieldExpr& y);
  void visit_mut_await_expr(kuv_ast::AwaitExpr& a);
  void visit_mut_tagged_tpl(kuv_ast::TaggedTpl& t);
  void visit_mut_spread_element(kuv_ast::SpreadElement& s);
  void visit_mut_key_value_prop(kuv_ast::KeyValueProp& p);
  void visit_mut_assign_pat_prop(kuv_ast::AssignPatProp& p);
  void visit_mut_assign_pat(kuv_ast::AssignPat& p);
  void visit_mut_class(kuv_ast::Class& c);
  void visit_mut_export_default_expr(kuv_ast::ExportDefaultExpr& e);

 private:
  using SpanKey = std::tuple<uint32_t, uint32_t, uint32_t>;
  static SpanKey key(kuv_common::SourceSpan s) { return {s.lo.value, s.hi.value, s.ctxt.value}; }

  void unwrap_expr(kuv_ast::Expr& e);
  void wrap(kuv_ast::Expr& e);
  void wrap(kuv_ast::Box<kuv_ast::Expr>& e) { wrap(*e); }
  void wrap_with_paren_if_required(kuv_ast::Expr& e);
  void wrap_callee(kuv_ast::Expr& callee);
  void wrap_fn_callee(kuv_ast::Expr& whole, kuv_ast::Expr& callee);
  void flatten_seq(kuv_ast::Expr& e);
  std::optional<kuv_ast::Box<kuv_ast::Expr>> ignore_return_value(kuv_ast::Box<kuv_ast::Expr> e,
                                                                 bool& padding, bool first);
  void handle_expr_stmt(kuv_ast::Expr& e);
  void fix_args(std::vector<kuv_ast::ExprOrSpread>& args);
  // Fixes one child in the given context and restores the one in force.
  template <class T>
  void fix_in(T& node, FixerContext c) {
    FixerContext old = ctx_;
    ctx_ = c;
    kuv_visit::visit_mut_with(node, *this);
    ctx_ = old;
  }

  kuv_common::CommentStore* comments_;
  FixerContext ctx_ = FixerContext::Default;
  // The span of an expression whose parentheses were removed, to the span of
  // those parentheses, so that parentheses put back keep their position.
  std::map<SpanKey, kuv_common::SourceSpan> span_map_;
  bool in_for_head_ = false;
};

// A fixer for one module; `comments` may be null.
inline Fixer fixer(kuv_common::CommentStore* comments = nullptr) { return Fixer(comments); }

}  // namespace kuv_transforms_base::fixer
