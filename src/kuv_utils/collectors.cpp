/*
 * Walks syntax subtrees to gather names or to judge literals, on top of the generic kuv_visit
 * traversal. The hoisting walk copies the identifiers that `var` and function declarations
 * introduce, and the result can be turned into one bare `var` declaration. The literal walk
 * carries a yes/no flag and a running cost through nested values, and once the flag is cleared it
 * looks into no further expression or property. The walk for written names first picks the names
 * out of a write target, then hands the same node back to the generic traversal so that nested
 * writes are found as well.
 */
#include "kuv_utils/collectors.hpp"

#include <cmath>

namespace kuv_utils {

using namespace kuv_ast;

namespace {

// Clones of the identifiers a pattern binds, with their optional flag.
class PatIdentCloner : public kuv_visit::VisitSkipAllTypes<PatIdentCloner> {
 public:
  // Appends to the caller's vector and keeps only a reference to it, so the vector must outlive
  // the cloner.
  explicit PatIdentCloner(std::vector<Ident>& out) : out_(out) {}
  void visit_ident(const Ident& id) { out_.push_back(id); }
  // Default values are expressions and are not entered, so the pattern `[a = b]` yields `a` and
  // not `b`.
  void visit_expr(const Expr&) {}
  void visit_prop_name(const PropName&) {}

 private:
  std::vector<Ident>& out_;
};

}  // namespace

void Hoister::visit_var_decl(const VarDecl& d) {
  if (d.kind != VarDeclKind::Var) return;
  for (const VarDeclarator& decl : d.decls) {
    PatIdentCloner cloner(names);
    cloner.visit_pat(decl.name);
    // Initializers hold no declarations of this scope except inside the
    // rare statement-bearing expression, which the walk reaches.
    this->visit_opt_expr(decl.init);
  }
}

void Hoister::visit_fn_decl(const FnDecl& d) { names.push_back(d.ident); }

// The result keeps walk order and duplicates: `{ var a; var a; }` gives `a` twice, and
// extract_var_ids_as_var then makes two declarators.
std::vector<Ident> StmtExt::extract_var_ids() const {
  Hoister h;
  h.visit_stmt(*s_);
  return std::move(h.names);
}

std::optional<VarDecl> StmtExt::extract_var_ids_as_var() const {
  std::vector<Ident> ids = extract_var_ids();
  if (ids.empty()) return std::nullopt;
  VarDecl decl{
      .span = kuv_common::SourceSpan(), .kind = VarDeclKind::Var, .declare = false, .decls = {}};
  decl.decls.reserve(ids.size());
  for (Ident& id : ids) {
    // The position is copied first because `id` is moved into the binding below.
    kuv_common::SourceSpan span = id.span;
    decl.decls.push_back(VarDeclarator{.span = span,
                                       .name = Pat(BindingIdent::from(std::move(id))),
                                       .init = std::nullopt,
                                       .definite = false});
  }
  return decl;
}

// The switch judges the node itself; whatever passes goes on to the generic walk, which brings
// nested expressions back here. Plain values add nothing to the cost.
void LiteralVisitor::visit_expr(const Expr& e) {
  if (!is_literal) return;
  switch (e.kind()) {
    case Expr::Kind::Ident:
    case Expr::Kind::Fn:
    case Expr::Kind::Arrow:
    case Expr::Kind::Assign:
    case Expr::Kind::Await:
    case Expr::Kind::Bin:
    case Expr::Kind::Call:
    case Expr::Kind::Class:
    case Expr::Kind::Cond:
    case Expr::Kind::JSXElement:
    case Expr::Kind::JSXFragment:
    case Expr::Kind::JSXMember:
    case Expr::Kind::JSXNamespacedName:
    case Expr::Kind::Member:
    case Expr::Kind::SuperProp:
    case Expr::Kind::New:
    case Expr::Kind::OptChain:
    case Expr::Kind::PrivateName:
    case Expr::Kind::Seq:
    case Expr::Kind::TaggedTpl:
    case Expr::Kind::TsConstAssertion:
    case Expr::Kind::TsNonNull:
    case Expr::Kind::Unary:
    case Expr::Kind::Update:
    case Expr::Kind::Yield:
    case Expr::Kind::Invalid:
    case Expr::Kind::KuvIfExpr:
      is_literal = false;
      return;
    case Expr::Kind::Lit:
      if (std::get_if<Lit>(&e.base())->kind() == Lit::Kind::Regex) {
        is_literal = false;
        return;
      }
      break;
    case Expr::Kind::Tpl:
      // A template without substitutions is constant text and passes; a single `${x}` makes it
      // fail.
      if (!std::get_if<Tpl>(&e.base())->exprs.empty()) {
        is_literal = false;
        return;
      }
      break;
    default:
      break;
  }
  kuv_visit::visit_expr(*this, e);
}

void LiteralVisitor::visit_prop(const Prop& p) {
  if (!is_literal) return;
  // Key and value are walked before the kind is looked at. For `{ab: 1}` the key adds 2 + 2, the
  // value nothing and the property 1, so the cost is 5.
  kuv_visit::visit_prop(*this, p);
  if (p.kind() == Prop::Kind::KeyValue) {
    cost += 1;
  } else {
    is_literal = false;
  }
}

void LiteralVisitor::visit_prop_name(const PropName& k) {
  if (!is_literal) return;
  switch (k.kind()) {
    case PropName::Kind::Ident:
      cost += std::get_if<Ident>(&k.base())->sym.size() + 2;
      return;
    case PropName::Kind::Str:
      cost += std::get_if<Str>(&k.base())->value.size() + 2;
      return;
    case PropName::Kind::Num: {
      double v = std::get_if<Number>(&k.base())->value;
      if (std::isinf(v) && !allow_non_json_numbers) {
        is_literal = false;
      } else if (v - std::trunc(v) < 1e-10) {
        cost += 5;
      } else {
        is_literal = false;
      }
      return;
    }
    case PropName::Kind::Computed:
      this->visit_expr(*std::get_if<ComputedPropName>(&k.base())->expr);
      is_literal = false;
      return;
    case PropName::Kind::BigInt:
      is_literal = false;
      return;
  }
}

// The cost is a complete size only when the first member is true; otherwise it covers just what
// was walked before the flag fell.
std::pair<bool, size_t> calc_literal_cost(const Expr& e, bool allow_non_json_numbers) {
  LiteralVisitor v(allow_non_json_numbers);
  v.visit_expr(e);
  return {v.is_literal, v.cost};
}

bool calc_literal_cost(const std::optional<Box<Expr>>& e) {
  return !e || calc_literal_cost(**e, true).first;
}

bool calc_literal_cost(const std::vector<PropOrSpread>& props) {
  LiteralVisitor v(true);
  v.visit_prop_or_spreads(props);
  return v.is_literal;
}

bool calc_literal_cost(const PropOrSpread& prop) {
  LiteralVisitor v(true);
  v.visit_prop_or_spread(prop);
  return v.is_literal;
}

// Descends to the names a pattern writes. For `[a, {k: b, c = d}, ...e]` it records a, b, c and e;
// k only selects a property and d is only read.
void AssignedIdCollector::target(const Pat& pat) {
  if (const auto* ident = get_node_if<BindingIdent>(&pat.base())) {
    found.insert(ident->id.to_id());
  } else if (const auto* array = get_node_if<ArrayPat>(&pat.base())) {
    for (const std::optional<Pat>& elem : array->elems) {
      if (elem) target(*elem);
    }
  } else if (const auto* rest = get_node_if<RestPat>(&pat.base())) {
    target(*rest->arg);
  } else if (const auto* object = get_node_if<ObjectPat>(&pat.base())) {
    for (const ObjectPatProp& prop : object->props) {
      if (const auto* kv = get_node_if<KeyValuePatProp>(&prop.base())) {
        target(*kv->value);
      } else if (const auto* assign = get_node_if<AssignPatProp>(&prop.base())) {
        found.insert(assign->key.to_id());
      } else if (const auto* rest_prop = get_node_if<RestPat>(&prop.base())) {
        target(*rest_prop->arg);
      }
    }
  } else if (const auto* assign = get_node_if<AssignPat>(&pat.base())) {
    target(*assign->left);
  } else if (const auto* expr = get_node_if<Box<Expr>>(&pat.base())) {
    target(**expr);
  }
}

// Wrappers recurse until an identifier is reached, so `(a as T)!` records `a`. Any other
// expression ends the search with nothing recorded.
void AssignedIdCollector::target(const Expr& expr) {
  if (const auto* ident = get_node_if<Ident>(&expr.base())) {
    found.insert(ident->to_id());
  } else if (const auto* paren = get_node_if<ParenExpr>(&expr.base())) {
    target(*paren->expr);
  } else if (const auto* as_expr = get_node_if<TsAsExpr>(&expr.base())) {
    target(*as_expr->expr);
  } else if (const auto* non_null = get_node_if<TsNonNullExpr>(&expr.base())) {
    target(*non_null->expr);
  } else if (const auto* assertion = get_node_if<TsTypeAssertion>(&expr.base())) {
    target(*assertion->expr);
  } else if (const auto* satisfies = get_node_if<TsSatisfiesExpr>(&expr.base())) {
    target(*satisfies->expr);
  }
}

void AssignedIdCollector::visit_assign_expr(const AssignExpr& e) {
  if (const auto* expr = get_node_if<Box<Expr>>(&e.left.base())) {
    target(**expr);
  } else if (const auto* pat = get_node_if<Box<Pat>>(&e.left.base())) {
    target(**pat);
  }
  // The generic walk still has to run: in `a = b = 1` it reaches the inner assignment, which
  // records `b` through a second call of this method.
  kuv_visit::visit_assign_expr(*this, e);
}

void AssignedIdCollector::visit_update_expr(const UpdateExpr& e) {
  target(*e.arg);
  kuv_visit::visit_update_expr(*this, e);
}

void AssignedIdCollector::visit_for_in_stmt(const ForInStmt& s) {
  // A head that is a declaration, as in `for (const k in o)`, holds no pattern here and is not a
  // write; the loop is walked in both cases.
  if (const auto* pat = get_node_if<Box<Pat>>(&s.left.base())) target(**pat);
  kuv_visit::visit_for_in_stmt(*this, s);
}

void AssignedIdCollector::visit_for_of_stmt(const ForOfStmt& s) {
  if (const auto* pat = get_node_if<Box<Pat>>(&s.left.base())) target(**pat);
  kuv_visit::visit_for_of_stmt(*this, s);
}

}  // namespace kuv_utils
