// The simplifier's walk: the order in which it visits a module, the flags it
// carries down, and the structural rewrites (parentheses, sequences, spreads,
// callee forms, pattern defaults). The operator and member folds it applies
// to each expression after its children live beside it (expr_fold.cpp,
// expr_member.cpp, expr_eval.cpp).
#include "kuv_transforms_optimization/simplify/expr.hpp"

#include <cmath>
#include <utility>

#include "kuv_ast/build.hpp"
#include "kuv_transforms_optimization/simplify/expr_nodes.hpp"
#include "kuv_utils/node_access.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_transforms_optimization {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_utils::as;
using kuv_utils::as_mut;

namespace {

// Restores a flag on every exit from the construct that set it.
class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = saved_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

bool is_eval_ident(const Expr& e) { return simplify_nodes::is_ident_named(e, "eval"); }

// A callee whose `this` or directness a plain value would lose.
bool is_member_seq_or_eval(const Expr& e) {
  return e.kind() == Expr::Kind::Member || e.kind() == Expr::Kind::Seq || is_eval_ident(e);
}

bool is_zero_number(const Expr& e) {
  const kuv_ast::Number* num = simplify_nodes::number_lit(e);
  return num != nullptr && num->value == 0.0;
}

bool has_spread(const kuv_ast::ArrayLit& arr) {
  for (const auto& elem : arr.elems) {
    if (elem && elem->spread) return true;
  }
  return false;
}

}  // namespace

SimplifyExpr expr_simplifier(kuv_common::HygieneMark unresolved_mark) {
  return SimplifyExpr(kuv_utils::ExprCtx{
      .unresolved_context = kuv_common::HygieneContext::empty().apply_mark(unresolved_mark),
      .unresolved_refs_pure = false,
  });
}

template <class Item>
void SimplifyExpr::simplify_list(std::vector<Item>& items) {
  SimplifyExpr list_pass = child();
  for (Item& item : items) {
    FlagScope clear(list_pass.in_assign_target_, false);
    kuv_visit::visit_mut_with(item, list_pass);
  }
  changed_ |= list_pass.changed_;
}

void SimplifyExpr::visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items) {
  simplify_list(items);
}

void SimplifyExpr::visit_mut_stmts(std::vector<kuv_ast::Stmt>& stmts) { simplify_list(stmts); }

void SimplifyExpr::visit_nested_stmt(kuv_ast::Stmt& s) {
  FlagScope clear(in_assign_target_, false);
  visit_mut_stmt(s);
}

void SimplifyExpr::visit_mut_if_stmt(kuv_ast::IfStmt& n) {
  visit_mut_expr(*n.test);
  visit_nested_stmt(*n.cons);
  if (n.alt) visit_nested_stmt(**n.alt);
}

void SimplifyExpr::visit_mut_while_stmt(kuv_ast::WhileStmt& n) {
  visit_mut_expr(*n.test);
  visit_nested_stmt(*n.body);
}

void SimplifyExpr::visit_mut_do_while_stmt(kuv_ast::DoWhileStmt& n) {
  visit_nested_stmt(*n.body);
  visit_mut_expr(*n.test);
}

void SimplifyExpr::visit_mut_labeled_stmt(kuv_ast::LabeledStmt& n) {
  visit_mut_ident(n.label);
  visit_nested_stmt(*n.body);
}

void SimplifyExpr::visit_mut_for_stmt(kuv_ast::ForStmt& n) {
  // Only a pass makes an empty sequence; as an initializer it means none.
  bool dropped = false;
  if (n.init) {
    if (const auto* init = std::get_if<Box<Expr>>(&n.init->base())) {
      const auto* seq = as<kuv_ast::SeqExpr>(**init);
      dropped = seq != nullptr && seq->exprs.empty();
    }
  }
  if (dropped) {
    n.init.reset();
  } else if (n.init) {
    visit_mut_var_decl_or_expr(*n.init);
  }
  if (n.test) visit_mut_expr(**n.test);
  if (n.update) visit_mut_expr(**n.update);
  visit_nested_stmt(*n.body);
}

void SimplifyExpr::visit_mut_for_in_stmt(kuv_ast::ForInStmt& n) {
  {
    FlagScope target(in_assign_target_, true);
    visit_mut_var_decl_or_pat(n.left);
  }
  visit_mut_expr(*n.right);
  visit_nested_stmt(*n.body);
}

void SimplifyExpr::visit_mut_for_of_stmt(kuv_ast::ForOfStmt& n) {
  {
    FlagScope target(in_assign_target_, true);
    visit_mut_var_decl_or_pat(n.left);
  }
  visit_mut_expr(*n.right);
  visit_nested_stmt(*n.body);
}

// The body's names may resolve to the object's members: nothing in it is
// known.
void SimplifyExpr::visit_mut_with_stmt(kuv_ast::WithStmt& n) { visit_mut_expr(*n.obj); }

void SimplifyExpr::visit_mut_assign_expr(kuv_ast::AssignExpr& n) {
  {
    FlagScope target(in_assign_target_, true);
    visit_mut_pat_or_expr(n.left);
  }
  FlagScope value(in_assign_target_, false);
  visit_mut_expr(*n.right);
}

void SimplifyExpr::visit_mut_update_expr(kuv_ast::UpdateExpr& n) {
  FlagScope target(in_assign_target_, true);
  visit_mut_expr(*n.arg);
}

void SimplifyExpr::visit_mut_tagged_tpl(kuv_ast::TaggedTpl& n) {
  {
    FlagScope callee(visiting_callee_, true);
    visit_mut_expr(*n.tag);
  }
  FlagScope values(visiting_callee_, false);
  visit_mut_tpl(n.tpl);
}

namespace {

// Parentheses that stay: around `as`, whose grouping the printers need, and
// around function, arrow and class expressions, which neither target can
// call or read a member of without them (`fun() {}()` is two statements in
// Kotlin).
bool keeps_parens(const Expr& inner) {
  switch (inner.kind()) {
    case Expr::Kind::TsAs:
    case Expr::Kind::Fn:
    case Expr::Kind::Arrow:
    case Expr::Kind::Class:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The callee's form is judged through its grouping parentheses, which go as
// they go everywhere else: `(0, a.b)()` is written with them. Apart from the
// walk (as is `keep_indirect`), so that its temporaries take no room in the
// frames a long chain of calls stacks up.
[[gnu::noinline]] SimplifyExpr::CalleeWalk SimplifyExpr::prepare_callee(Expr& callee,
                                                                        bool& kept_form) {
  while (auto* paren = as_mut<kuv_ast::ParenExpr>(callee)) {
    if (keeps_parens(*paren->expr)) break;
    Expr inner = std::move(*paren->expr);
    callee = std::move(inner);
    changed_ = true;
  }
  kept_form = is_member_seq_or_eval(callee);
  auto* seq = as_mut<kuv_ast::SeqExpr>(callee);
  if (seq == nullptr) return CalleeWalk::Whole;
  if (seq->exprs.size() == 1) {
    Expr only = std::move(*seq->exprs.front());
    callee = std::move(only);
    return CalleeWalk::Whole;
  }
  if (seq->exprs.size() >= 2) {
    const Expr& last = *seq->exprs.back();
    if (last.kind() == Expr::Kind::Member || is_eval_ident(last)) {
      const Expr& first = *seq->exprs.front();
      if (first.kind() != Expr::Kind::Ident && first.kind() != Expr::Kind::Lit) {
        seq->exprs.insert(seq->exprs.begin(), simplify_nodes::zero());
      }
      return CalleeWalk::Sequence;
    }
  }
  // Any other sequence callee is left whole: dropping its head could change
  // what the call's `this` is.
  return CalleeWalk::None;
}

// A folded value became a member or `eval`: the call stays indirect, as it
// was.
[[gnu::noinline]] void SimplifyExpr::keep_indirect(Expr& callee) {
  if (auto* seq = as_mut<kuv_ast::SeqExpr>(callee)) {
    seq->exprs.insert(seq->exprs.begin(), simplify_nodes::zero());
  } else {
    Expr wrapped = simplify_nodes::indirect({}, kuv_ast::build::boxed(std::move(callee)));
    callee = std::move(wrapped);
  }
}

void SimplifyExpr::visit_mut_call_expr(kuv_ast::CallExpr& n) {
  FlagScope callee_scope(visiting_callee_, true);
  if (auto* boxed = std::get_if<Box<Expr>>(&n.callee.base())) {
    Expr& callee = **boxed;
    bool kept_form = false;
    switch (prepare_callee(callee, kept_form)) {
      case CalleeWalk::Whole:
        visit_mut_expr(callee);
        break;
      case CalleeWalk::Sequence:
        visit_mut_seq_expr(*as_mut<kuv_ast::SeqExpr>(callee));
        break;
      case CalleeWalk::None:
        break;
    }
    if (!kept_form && is_member_seq_or_eval(callee)) keep_indirect(callee);
  }
  FlagScope args_scope(visiting_callee_, false);
  visit_mut_expr_or_spreads(n.args);
}

void SimplifyExpr::visit_mut_seq_expr(kuv_ast::SeqExpr& n) {
  if (n.exprs.empty()) return;
  const bool callee = visiting_callee_;
  {
    FlagScope heads(visiting_callee_, false);
    for (size_t i = 0; i + 1 < n.exprs.size(); ++i) visit_mut_expr(*n.exprs[i]);
  }
  visit_mut_expr(*n.exprs.back());
  visiting_callee_ = callee;

  const size_t old_len = n.exprs.size();
  std::vector<Box<Expr>> kept;
  kept.reserve(old_len);
  // A head without effects is dropped; in callee position one `0` stays in
  // front so that the call remains indirect.
  auto lead_zero = [&](bool report) {
    if (!kept.empty()) return;
    kept.push_back(simplify_nodes::zero());
    if (report) changed_ = true;
  };
  for (size_t i = 0; i + 1 < old_len; ++i) {
    Box<Expr>& x = n.exprs[i];
    switch (x->kind()) {
      case Expr::Kind::Lit:
        if (!callee) break;
        if (is_zero_number(*x)) {
          lead_zero(false);
        } else if (!kuv_utils::ExprExt(*x).may_have_side_effects(expr_ctx_)) {
          lead_zero(true);
        }
        break;
      case Expr::Kind::Ident:
        if (callee && !kuv_utils::ExprExt(*x).may_have_side_effects(expr_ctx_)) {
          lead_zero(true);
        } else {
          kept.push_back(std::move(x));
        }
        break;
      case Expr::Kind::Array: {
        auto& arr = *as_mut<kuv_ast::ArrayLit>(*x);
        if (has_spread(arr)) {
          kept.push_back(std::move(x));
          break;
        }
        for (auto& elem : arr.elems) {
          if (elem) kept.push_back(std::move(elem->expr));
        }
        break;
      }
      default:
        kept.push_back(std::move(x));
        break;
    }
  }
  kept.push_back(std::move(n.exprs.back()));
  if (kept.size() != old_len) changed_ = true;
  n.exprs = std::move(kept);
}

void SimplifyExpr::visit_mut_pat(kuv_ast::Pat& p) {
  {
    FlagScope children(visiting_callee_, false);
    kuv_visit::visit_mut_pat(*this, p);
  }
  auto* assign = std::get_if<kuv_ast::AssignPat>(&p.base());
  if (assign == nullptr) return;
  const Expr& d = *assign->right;
  bool no_default = kuv_utils::ExprExt(d).is_global_ref_to(expr_ctx_, "undefined");
  if (!no_default) {
    const auto* unary = as<kuv_ast::UnaryExpr>(d);
    no_default = unary != nullptr && unary->op == kuv_ast::UnaryOp::Void &&
                 !kuv_utils::ExprExt(*unary->arg).may_have_side_effects(expr_ctx_);
  }
  if (!no_default) return;
  kuv_ast::Pat target = std::move(*assign->left);
  p = std::move(target);
  changed_ = true;
}

void SimplifyExpr::visit_mut_prop_or_spreads(std::vector<kuv_ast::PropOrSpread>& props) {
  for (kuv_ast::PropOrSpread& prop : props) visit_mut_prop_or_spread(prop);
}

void SimplifyExpr::visit_mut_expr(Expr& e) {
  // Only the head of a chain of `+` has a run to fold.
  if (!std::exchange(left_of_add_, false)) {
    const auto* head = as<kuv_ast::BinExpr>(e);
    if (head != nullptr && head->op == BinaryOp::Add) fold_string_run(e);
  }
  switch (e.kind()) {
    case Expr::Kind::OptChain:
      return;
    case Expr::Kind::Unary:
      if (as<kuv_ast::UnaryExpr>(e)->op == kuv_ast::UnaryOp::Delete) return;
      break;
    default:
      break;
  }
  kuv_visit::visit_mut_expr(*this, e);
  finish_node(e);
}

// Apart from the walk, so that what it holds takes no room in the frames a
// long chain stacks up.
[[gnu::noinline]] void SimplifyExpr::finish_node(Expr& e) {
  // Left by the operands' walk: the answers for the left operand, if it is
  // a `+` left as it was.
  std::optional<kuv_utils::KnownExpr> below = std::exchange(last_add_, std::nullopt);
  const auto* add = as<kuv_ast::BinExpr>(e);
  if (add != nullptr && add->op != BinaryOp::Add) add = nullptr;
  expr_ctx_.known = below && add != nullptr && below->is(*add->left) ? &*below : nullptr;
  std::optional<kuv_utils::KnownExpr> mine;
  if (add != nullptr) mine = kuv_utils::known_expr(*add, e, expr_ctx_);
  const bool changed_before = std::exchange(changed_, false);
  simplify_node(e);
  expr_ctx_.known = nullptr;
  // A rewrite may have changed what the answers were made for.
  if (!changed_ && mine && mine->is(e)) last_add_ = std::move(mine);
  changed_ |= changed_before;
}

void SimplifyExpr::visit_mut_bin_expr(kuv_ast::BinExpr& n) {
  visit_mut_span(n.span);
  left_of_add_ = n.op == BinaryOp::Add;
  visit_mut_expr(*n.left);
  left_of_add_ = false;
  const bool held = hold_add();
  visit_mut_expr(*n.right);
  take_held_add(held);
}

// The answers for the left operand are set aside off the stack while the
// right operand is walked.
[[gnu::noinline]] bool SimplifyExpr::hold_add() {
  if (!last_add_) return false;
  held_adds_.push_back(*last_add_);
  last_add_.reset();
  return true;
}

[[gnu::noinline]] void SimplifyExpr::take_held_add(bool held) {
  last_add_.reset();
  if (!held) return;
  last_add_ = held_adds_.back();
  held_adds_.pop_back();
}

bool SimplifyExpr::may_replace(const Expr& operand) const {
  return operand.kind() == Expr::Kind::Seq ||
         !kuv_utils::ExprExt(operand).may_have_side_effects(expr_ctx_);
}

[[gnu::noinline]] void SimplifyExpr::simplify_node(Expr& e) {
  switch (e.kind()) {
    case Expr::Kind::Paren: {
      auto& paren = *as_mut<kuv_ast::ParenExpr>(e);
      if (keeps_parens(*paren.expr)) return;
      Expr inner = std::move(*paren.expr);
      e = std::move(inner);
      changed_ = true;
      return;
    }
    case Expr::Kind::Seq: {
      auto& seq = *as_mut<kuv_ast::SeqExpr>(e);
      if (seq.exprs.size() != 1) return;
      Expr only = std::move(*seq.exprs.front());
      e = std::move(only);
      return;
    }
    case Expr::Kind::Array:
      flatten_array_spreads(*as_mut<kuv_ast::ArrayLit>(e));
      return;
    case Expr::Kind::Object:
      inline_object_spreads(*as_mut<kuv_ast::ObjectLit>(e));
      return;
    case Expr::Kind::Unary:
      fold_unary(e);
      return;
    case Expr::Kind::Bin:
      fold_bin(e);
      return;
    case Expr::Kind::Member:
      fold_member(e);
      return;
    case Expr::Kind::Cond:
      fold_cond(e);
      return;
    default:
      return;
  }
}

void SimplifyExpr::flatten_array_spreads(kuv_ast::ArrayLit& arr) {
  bool any = false;
  for (const auto& elem : arr.elems) {
    if (elem && elem->spread && elem->expr->kind() == Expr::Kind::Array) {
      any = true;
      break;
    }
  }
  if (!any) return;
  std::vector<std::optional<kuv_ast::ExprOrSpread>> out;
  out.reserve(arr.elems.size());
  for (auto& elem : arr.elems) {
    if (!elem || !elem->spread || elem->expr->kind() != Expr::Kind::Array) {
      out.push_back(std::move(elem));
      continue;
    }
    auto& inner = *as_mut<kuv_ast::ArrayLit>(*elem->expr);
    for (auto& inner_elem : inner.elems) {
      if (inner_elem) {
        out.push_back(std::move(inner_elem));
      } else {
        out.push_back(kuv_ast::build::arg(kuv_utils::undefined({})));
      }
    }
    changed_ = true;
  }
  arr.elems = std::move(out);
}

void SimplifyExpr::inline_object_spreads(kuv_ast::ObjectLit& obj) {
  auto inlinable = [](const kuv_ast::PropOrSpread& p) {
    const auto* spread = std::get_if<kuv_ast::SpreadElement>(&p.base());
    if (spread == nullptr) return false;
    const auto* inner = as<kuv_ast::ObjectLit>(*spread->expr);
    if (inner == nullptr) return false;
    for (const kuv_ast::PropOrSpread& ip : inner->props) {
      const auto* prop = std::get_if<Box<kuv_ast::Prop>>(&ip.base());
      if (prop == nullptr) return false;
      if (std::holds_alternative<kuv_ast::GetterProp>((*prop)->base()) ||
          std::holds_alternative<kuv_ast::SetterProp>((*prop)->base()) ||
          std::holds_alternative<kuv_ast::AssignProp>((*prop)->base())) {
        return false;
      }
    }
    return true;
  };
  bool any = false;
  for (const kuv_ast::PropOrSpread& p : obj.props) {
    if (inlinable(p)) {
      any = true;
      break;
    }
  }
  if (!any) return;
  std::vector<kuv_ast::PropOrSpread> out;
  out.reserve(obj.props.size());
  for (kuv_ast::PropOrSpread& p : obj.props) {
    if (!inlinable(p)) {
      out.push_back(std::move(p));
      continue;
    }
    auto& inner =
        *as_mut<kuv_ast::ObjectLit>(*std::get_if<kuv_ast::SpreadElement>(&p.base())->expr);
    for (kuv_ast::PropOrSpread& ip : inner.props) out.push_back(std::move(ip));
    changed_ = true;
  }
  obj.props = std::move(out);
}

Expr SimplifyExpr::number_value(double v, kuv_common::SourceSpan span) const {
  if (std::isnan(v)) {
    return Expr(kuv_ast::Ident::new_(kuv_common::InternedStr("NaN"),
                                     span.with_ctxt(expr_ctx_.unresolved_context)));
  }
  return Expr(kuv_ast::Lit(kuv_ast::Number{.span = span, .value = v, .raw = std::nullopt}));
}

}  // namespace kuv_transforms_optimization
