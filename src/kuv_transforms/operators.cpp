/*
 * Spells out shift and bitwise compound assignments as plain ones, and keeps a target's side
 * effects from running twice. For an expression statement, the impure parts of the target are
 * first moved into constants placed before it; the walk then reaches the assignment and duplicates
 * the target, by now made of names. Assignments found elsewhere go straight to the rewrite. The
 * names for the constants come from a set filled at the first need and shared by the whole module
 * run.
 */
#include "kuv_transforms/operators.hpp"

#include <string>
#include <utility>
#include <variant>

#include "kuv_visit/skip.hpp"

namespace kuv_transforms {
namespace operators {
namespace {

// Walks an expression until something with an effect turns up. The overrides for calls,
// assignments and the like set the flag without descending, as one hit settles the answer.
class EffectFinder : public kuv_visit::VisitSkipAllTypes<EffectFinder> {
 public:
  bool found = false;

  void visit_expr(const kuv_ast::Expr& e) {
    if (!found) kuv_visit::visit_expr(*this, e);
  }
  void visit_call_expr(const kuv_ast::CallExpr&) { found = true; }
  void visit_opt_call(const kuv_ast::OptCall&) { found = true; }
  void visit_new_expr(const kuv_ast::NewExpr&) { found = true; }
  void visit_tagged_tpl(const kuv_ast::TaggedTpl&) { found = true; }
  void visit_assign_expr(const kuv_ast::AssignExpr&) { found = true; }
  void visit_update_expr(const kuv_ast::UpdateExpr&) { found = true; }
  void visit_await_expr(const kuv_ast::AwaitExpr&) { found = true; }
  void visit_yield_expr(const kuv_ast::YieldExpr&) { found = true; }
  void visit_unary_expr(const kuv_ast::UnaryExpr& u) {
    // Other unary operators have no effect of their own, so only their operand is searched.
    if (u.op == kuv_ast::UnaryOp::Delete) {
      found = true;
      return;
    }
    kuv_visit::visit_unary_expr(*this, u);
  }
  // A function's body does not run where the function is made.
  void visit_function(const kuv_ast::Function&) {}
  void visit_arrow_expr(const kuv_ast::ArrowExpr&) {}
};

// Every identifier text of a tree, types included.
class NameCollector : public kuv_visit::Visit<NameCollector> {
 public:
  // Holds a reference, so the set must outlive the collector.
  explicit NameCollector(std::unordered_set<kuv_common::InternedStr>& names) : names_(names) {}
  void visit_ident(const kuv_ast::Ident& id) { names_.insert(id.sym); }

 private:
  std::unordered_set<kuv_common::InternedStr>& names_;
};

bool is_this(const kuv_ast::Expr& e) {
  return std::holds_alternative<kuv_ast::ThisExpr>(kuv_ast::Expr::unwrap_parens(e).base());
}

}  // namespace

std::optional<kuv_ast::BinaryOp> binary_op_of(kuv_ast::AssignOp op) {
  using kuv_ast::AssignOp;
  using kuv_ast::BinaryOp;
  switch (op) {
    case AssignOp::LShiftAssign:
      return BinaryOp::LShift;
    case AssignOp::RShiftAssign:
      return BinaryOp::RShift;
    case AssignOp::ZeroFillRShiftAssign:
      return BinaryOp::ZeroFillRShift;
    case AssignOp::BitOrAssign:
      return BinaryOp::BitOr;
    case AssignOp::BitXorAssign:
      return BinaryOp::BitXor;
    case AssignOp::BitAndAssign:
      return BinaryOp::BitAnd;
    // Both the hoisting and the rewrite ask this function, so an operator without a case here,
    // such as `+=`, is left untouched by both.
    default:
      return std::nullopt;
  }
}

kuv_common::Result<kuv_ast::AssignExpr> create_assign_expr(kuv_ast::AssignExpr& a,
                                                           kuv_ast::BinaryOp op) {
  const kuv_ast::Expr* target = a.left.as_expr();
  // Checked before anything is moved, so that on failure the caller still has the whole
  // assignment.
  if (target == nullptr) {
    return kuv_common::fail("the target of a `" + std::string(kuv_ast::as_str(a.op)) +
                            "` assignment is not an expression");
  }
  // The target is needed twice, once to read and once to write; the copy must be made before
  // `a.left` is moved away.
  kuv_ast::Expr read = *target;
  return kuv_ast::AssignExpr{
      .span = a.span,
      .op = kuv_ast::AssignOp::Assign,
      .left = std::move(a.left),
      .right = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::BinExpr{
          .op = op,
          .left = kuv_ast::Box<kuv_ast::Expr>(std::move(read)),
          .right = std::move(a.right),
      }),
  };
}

bool has_effects(const kuv_ast::Expr& e) {
  EffectFinder finder;
  kuv_visit::visit_with(e, finder);
  return finder.found;
}

}  // namespace operators

void Operator::visit_mut_module(kuv_ast::Module& module) {
  module_ = &module;
  names_.reset();  // a pass object may serve more than one module
  kuv_visit::visit_mut_module(*this, module);
  // With no module set, a later request for a first temporary reports an error instead of reading
  // a module that may be gone.
  module_ = nullptr;
}

void Operator::splice_stmt(kuv_ast::Stmt& s) {
  if (auto* stmt = std::get_if<kuv_ast::ExprStmt>(&s.base())) {
    auto* a = std::get_if<kuv_ast::AssignExpr>(&kuv_ast::Expr::unwrap_parens(*stmt->expr).base());
    // Hoisting must precede the walk below, which copies the target: a call still in it would end
    // up in both copies.
    if (a != nullptr && operators::binary_op_of(a->op)) hoist_target_parts(*a);
  }
  kuv_visit::visit_mut_stmt(*this, s);
}

void Operator::visit_mut_assign_expr(kuv_ast::AssignExpr& a) {
  if (const std::optional<kuv_ast::BinaryOp> op = operators::binary_op_of(a.op)) {
    // A failure leaves the assignment as it was.
    if (kuv_common::Result<kuv_ast::AssignExpr> plain = operators::create_assign_expr(a, *op)) {
      a = std::move(*plain);
    } else {
      fail(plain.error().message());
    }
  }
  // Walks the operands after the rewrite, so nested assignments are spelled out as well: `a |= (b
  // &= c)` ends as `a = a | (b = b & c)`.
  kuv_visit::visit_mut_assign_expr(*this, a);
}

void Operator::hoist_target_parts(kuv_ast::AssignExpr& a) {
  kuv_ast::Expr* target = a.left.as_expr();
  if (target == nullptr) return;  // reported when the assignment is rewritten
  kuv_ast::Expr& bare = kuv_ast::Expr::unwrap_parens(*target);
  if (auto* member = std::get_if<kuv_ast::MemberExpr>(&bare.base())) {
    auto* computed = std::get_if<kuv_ast::ComputedPropName>(&member->prop.base());
    const bool key = computed != nullptr && operators::has_effects(*computed->expr);
    // The object is read before the key, which may change what it reads.
    const bool obj =
        operators::has_effects(*member->obj) || (key && !operators::is_this(*member->obj));
    // The object goes first to keep evaluation order. If it cannot be hoisted the key stays too,
    // since hoisting it alone would run it ahead of the object.
    if (obj && !hoist(member->obj, "_obj")) return;
    if (key) hoist(computed->expr, "_key");
  } else if (auto* super_prop = std::get_if<kuv_ast::SuperPropExpr>(&bare.base())) {
    auto* computed = std::get_if<kuv_ast::ComputedPropName>(&super_prop->prop.base());
    if (computed != nullptr && operators::has_effects(*computed->expr)) {
      hoist(computed->expr, "_key");
    }
  }
}

bool Operator::hoist(kuv_ast::Box<kuv_ast::Expr>& part, std::string_view base) {
  // The name is obtained before the part is touched, so a failure leaves the target intact.
  const std::optional<kuv_common::InternedStr> name = fresh_name(base);
  if (!name) return false;
  // Read now, because `part` is moved into the declarator below.
  const kuv_common::SourceSpan span = part->span();
  std::vector<kuv_ast::VarDeclarator> decls;
  decls.push_back(kuv_ast::VarDeclarator{
      .span = span,
      .name = kuv_ast::BindingIdent::from(kuv_ast::Ident::new_(*name, {})),
      .init = std::move(part),
  });
  kuv_ast::Stmt decl = kuv_ast::Decl(kuv_ast::VarDecl{
      .span = span, .kind = kuv_ast::VarDeclKind::Const, .decls = std::move(decls)});
  part = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Expr(kuv_ast::Ident::new_(*name, {})));
  // Placed statements are not walked by the splicing base.
  kuv_visit::visit_mut_with(decl, *this);
  // Inserted once walked, so a compound assignment inside the part, as in `f(x |= 1).y |= 2`, is
  // already spelled out.
  insert_before(std::move(decl));
  return true;
}

std::optional<kuv_common::InternedStr> Operator::fresh_name(std::string_view base) {
  if (!names_) {
    if (module_ == nullptr) {
      fail(
          "a compound assignment needs a temporary, and the pass was not run "
          "over a whole module");
      return std::nullopt;
    }
    // Nothing of the module has been moved yet: the first temporary is
    // asked for before any statement is spliced.
    names_.emplace();
    operators::NameCollector collector(*names_);
    kuv_visit::visit_with(*module_, collector);
  }
  std::string text(base);
  // Tries the bare name, then numbered ones: if the module uses `_obj` and `_obj1`, the result is
  // `_obj2`.
  for (size_t n = 1; names_->contains(kuv_common::InternedStr(text)); ++n) {
    text = std::string(base) + std::to_string(n);
  }
  kuv_common::InternedStr name(text);
  // Recorded so that the next temporary with the same base gets a different name.
  names_->insert(name);
  return name;
}

void Operator::fail(std::string message) {
  // Keeps the first failure; later messages are dropped.
  if (!error_) error_ = kuv_visit::PassError{.message = std::move(message)};
}

}  // namespace kuv_transforms
