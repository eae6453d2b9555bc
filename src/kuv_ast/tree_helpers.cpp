// Bodies of the expression, pattern and identifier helpers declared in
// helper_members.hpp. All of them loop rather than recurse, so arbitrarily
// deep parentheses cost no stack.
#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_text.hpp"

namespace kuv_ast {

namespace {

// These index the variants in `std::get_if`, so each Kind value must equal its alternative's
// position.
constexpr size_t kParen = static_cast<size_t>(Expr::Kind::Paren);
constexpr size_t kMember = static_cast<size_t>(Expr::Kind::Member);
constexpr size_t kIdentExpr = static_cast<size_t>(Expr::Kind::Ident);
constexpr size_t kExprPat = static_cast<size_t>(Pat::Kind::Expr);
constexpr size_t kIdentPat = static_cast<size_t>(Pat::Kind::Ident);
constexpr size_t kTargetExpr = static_cast<size_t>(PatOrExpr::Kind::Expr);
constexpr size_t kTargetPat = static_cast<size_t>(PatOrExpr::Kind::Pat);

}  // namespace

// Answers a node inside the tree, not a copy: `((a))` takes two steps to `a`, and an expression
// without parentheses comes back itself.
const Expr& Expr::unwrap_parens(const Expr& expr) {
  const Expr* e = &expr;
  while (const auto* paren = std::get_if<kParen>(e)) e = paren->expr.get();
  return *e;
}

Expr& Expr::unwrap_parens(Expr& expr) {
  Expr* e = &expr;
  while (auto* paren = std::get_if<kParen>(e)) e = paren->expr.get();
  return *e;
}

// A single expression is handed back unwrapped, keeping its own span; an empty vector still makes
// a sequence, with no expressions in it.
Box<Expr> Expr::from_exprs(std::vector<Box<Expr>> exprs) {
  if (exprs.size() == 1) return std::move(exprs.front());
  return Box<Expr>(Expr(SeqExpr{.span = kuv_common::SourceSpan(), .exprs = std::move(exprs)}));
}

// Looks at the outermost node alone: `eval` answers true, but `(eval)` is a Paren and answers
// false.
bool Expr::directness_maters(const Expr& callee) {
  if (callee.index() == kMember) return true;
  if (const auto* id = std::get_if<kIdentExpr>(&callee)) return id->sym.view() == "eval";
  return false;
}

// The expression may be held directly or inside an expression pattern; every other pattern answers
// null.
const Expr* PatOrExpr::as_expr() const {
  if (const auto* e = std::get_if<kTargetExpr>(this)) return e->get();
  if (const auto* p = std::get_if<kTargetPat>(this)) {
    if (const auto* inner = std::get_if<kExprPat>(p->get())) return inner->get();
  }
  return nullptr;
}

// The cast strips just the const added here to share the lookup.
Expr* PatOrExpr::as_expr() {
  return const_cast<Expr*>(static_cast<const PatOrExpr*>(this)->as_expr());
}

// A name can be a binding pattern or an identifier expression, so both are tried; parentheses are
// not unwrapped, and `(a)` answers null.
const Ident* PatOrExpr::as_ident() const {
  if (const auto* p = std::get_if<kTargetPat>(this)) {
    if (const auto* binding = std::get_if<kIdentPat>(p->get())) return &binding->id;
  }
  if (const Expr* e = as_expr()) return std::get_if<kIdentExpr>(e);
  return nullptr;
}

Ident* PatOrExpr::as_ident() {
  return const_cast<Ident*>(static_cast<const PatOrExpr*>(this)->as_ident());
}

std::expected<void, std::string> Ident::verify_symbol(std::string_view text) {
  return kuv_ast::verify_symbol(text);
}

}  // namespace kuv_ast
