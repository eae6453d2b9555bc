// Switch statements: a switch whose cases all do nothing is emptied; one
// whose discriminant selects a case is replaced by the statements that run;
// cases that can never run are removed. Case tests are evaluated in order up
// to the first match, as the language does: the tests after it never run.
#include <utility>

#include "kuv_transforms_optimization/simplify/branch.hpp"
#include "kuv_utils/node_access.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_transforms_optimization {

using namespace kuv_ast;
using namespace branch_detail;
using kuv_utils::as;
using kuv_utils::as_mut;
using kuv_utils::ExprCtx;
using kuv_utils::ExprExt;

namespace {

bool is_update(const Expr& e) { return e.kind() == Expr::Kind::Update; }

bool is_plain_break(const Stmt& s) {
  const auto* b = as<BreakStmt>(s);
  return b != nullptr && !b->label;
}

bool has_direct_terminator(const std::vector<Stmt>& body) {
  for (const Stmt& s : body) {
    if (is_terminator(s)) return true;
  }
  return false;
}

Lit::Kind lit_kind(const Expr& e, bool& is_lit) {
  const auto* lit = as<Lit>(e);
  is_lit = lit != nullptr;
  return lit ? lit->kind() : Lit::Kind::Str;
}

// A string, null or number literal: a test that a known discriminant can
// be told apart from.
bool is_plain_value_lit(const Expr& e) {
  bool is_lit = false;
  Lit::Kind k = lit_kind(e, is_lit);
  return is_lit && (k == Lit::Kind::Str || k == Lit::Kind::Null || k == Lit::Kind::Num);
}

bool is_nan_ident(const Expr& e) {
  const auto* id = as<Ident>(e);
  return id != nullptr && id->sym.view() == "NaN";
}

bool is_matching_literal(const Expr& e, const ExprCtx& ctx) {
  return is_plain_value_lit(e) || is_nan_ident(e) || ExprExt(e).is_global_ref_to(ctx, "undefined");
}

enum class Compare : uint8_t { Match, NoMatch, NonComparable };

// Whether the test certainly equals the discriminant under `===`, certainly
// differs from it, or cannot be told.
Compare compare(const Expr& disc, const Expr& test, const ExprCtx& ctx) {
  const auto* di = as<Ident>(disc);
  const auto* ti = as<Ident>(test);
  if (di && ti) {
    if (is_nan_ident(test) || is_nan_ident(disc)) return Compare::NoMatch;
    // The same binding holds the same value; two bindings may hold equal
    // ones.
    if (di->sym == ti->sym && di->span.ctxt == ti->span.ctxt) return Compare::Match;
    return Compare::NonComparable;
  }
  const auto* dl = as<Lit>(disc);
  const auto* tl = as<Lit>(test);
  if (dl && tl && dl->kind() == tl->kind()) {
    switch (dl->kind()) {
      case Lit::Kind::Str:
        return as<Str>(*dl)->value == as<Str>(*tl)->value ? Compare::Match : Compare::NoMatch;
      case Lit::Kind::Bool:
        return as<Bool>(*dl)->value == as<Bool>(*tl)->value ? Compare::Match : Compare::NoMatch;
      case Lit::Kind::Null:
        return Compare::Match;
      case Lit::Kind::Num:
        // Exact: NaN equals nothing, -0 equals 0.
        return as<Number>(*dl)->value == as<Number>(*tl)->value ? Compare::Match : Compare::NoMatch;
      default:
        break;
    }
  }
  if (is_nan_ident(test) || ExprExt(test).is_global_ref_to(ctx, "undefined")) {
    return Compare::NoMatch;
  }
  return Compare::NonComparable;
}

// Keeps a case body up to its first `return`, `throw` or unlabelled
// `break` (dropped); what follows only keeps its names: `var`s without
// their values, function declarations whole.
void trim_case_body(std::vector<Stmt>& body) {
  std::vector<Stmt> out;
  out.reserve(body.size());
  bool done = false;
  for (Stmt& s : body) {
    if (!done) {
      if (s.kind() == Stmt::Kind::Return || s.kind() == Stmt::Kind::Throw) {
        done = true;
      } else if (is_plain_break(s)) {
        done = true;
        continue;
      }
      out.push_back(std::move(s));
      continue;
    }
    if (const auto* d = as<Decl>(s)) {
      if (d->kind() == Decl::Kind::Fn) {
        out.push_back(std::move(s));
        continue;
      }
      if (const auto* v = as<VarDecl>(*d); v && v->kind == VarDeclKind::Var) {
        std::vector<VarDeclarator> decls;
        decls.reserve(v->decls.size());
        for (const VarDeclarator& decl : v->decls) {
          decls.push_back(VarDeclarator{
              .span = decl.span, .name = decl.name, .init = std::nullopt, .definite = false});
        }
        out.push_back(var_stmt(std::move(decls)));
        continue;
      }
    }
    if (auto names = var_decl_of(s)) out.push_back(std::move(*names));
  }
  body = std::move(out);
}

void hoist_body(const std::vector<Stmt>& body, std::vector<VarDeclarator>& out) {
  for (const Stmt& s : body) hoisted_declarators(s, out);
}

}  // namespace

void Remover::visit_mut_switch_stmt(SwitchStmt& s) {
  kuv_visit::visit_mut_switch_stmt(*this, s);
  for (const SwitchCase& c : s.cases) {
    if (c.test && (is_update(**c.test) || ExprExt(**c.test).may_have_side_effects(expr_ctx))) {
      return;
    }
    if (!c.cons.empty() && !is_plain_break(c.cons.front())) return;
  }
  s.cases.clear();
}

Stmt Remover::rewrite_switch(SwitchStmt sw) {
  auto& cases = sw.cases;
  for (const SwitchCase& c : cases) {
    if (c.test && is_update(**c.test)) return Stmt(std::move(sw));
  }
  if (is_update(*sw.discriminant) && cases.size() != 1) return Stmt(std::move(sw));
  const bool matching = is_matching_literal(*sw.discriminant, expr_ctx);

  if (cases.empty()) {
    if (auto effect = ignore_result(std::move(*sw.discriminant), true, expr_ctx)) {
      return expr_stmt(sw.span, std::move(*effect));
    }
    return empty_stmt(sw.span);
  }

  if (cases.size() == 1 && !cases[0].test && !case_body_has_stopper(cases[0].cons)) {
    std::vector<Stmt> body = std::move(cases[0].cons);
    trim_case_body(body);
    if (auto effect = ignore_result(std::move(*sw.discriminant), true, expr_ctx)) {
      kuv_utils::prepend_stmt(body, expr_stmt(dummy_span(), std::move(*effect)));
    }
    return revisit(block_stmt(sw.span, std::move(body)));
  }

  std::optional<size_t> selected;
  std::optional<size_t> non_comparable;
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].test) continue;
    Compare c = compare(*sw.discriminant, **cases[i].test, expr_ctx);
    if (c == Compare::Match) {
      selected = i;
      break;
    }
    if (c == Compare::NonComparable) {
      non_comparable = i;
      break;
    }
  }
  const bool all_known = std::ranges::all_of(
      cases, [](const SwitchCase& c) { return !c.test || (*c.test)->kind() == Expr::Kind::Lit; });

  // The case that runs first: the selected one, or the default when every
  // test is known to differ.
  std::optional<size_t> first;
  if (selected) {
    if (!case_body_has_stopper(cases[*selected].cons)) first = selected;
  } else if (!non_comparable && all_known && sw.discriminant->kind() == Expr::Kind::Lit) {
    for (size_t i = 0; i < cases.size(); ++i) {
      if (cases[i].test) continue;
      if (!case_body_has_stopper(cases[i].cons)) first = i;
      break;
    }
  }
  if (first) {
    // The cases that fall-through reaches: up to the first body that ends
    // in a terminator. One that jumps out of the switch from inside another
    // statement keeps the switch.
    size_t end = *first;
    bool breaks_out = false;
    for (size_t j = *first; j < cases.size(); ++j) {
      if (j > *first && case_body_breaks_out(cases[j].cons)) {
        breaks_out = true;
        break;
      }
      end = j + 1;
      if (has_direct_terminator(cases[j].cons)) break;
    }
    if (!breaks_out) {
      std::vector<Stmt> body = std::move(cases[*first].cons);
      for (size_t j = *first + 1; j < end; ++j) {
        for (Stmt& st : cases[j].cons) body.push_back(std::move(st));
      }
      trim_case_body(body);
      // The cases that do not run keep their names; their tests were either
      // compared (before the first) or never evaluated (after it).
      std::vector<VarDeclarator> names;
      for (size_t j = 0; j < *first; ++j) hoist_body(cases[j].cons, names);
      for (size_t j = end; j < cases.size(); ++j) hoist_body(cases[j].cons, names);
      if (!names.empty()) kuv_utils::prepend_stmt(body, var_stmt(std::move(names)));
      if (auto effect = ignore_result(std::move(*sw.discriminant), true, expr_ctx)) {
        kuv_utils::prepend_stmt(body, expr_stmt(dummy_span(), std::move(*effect)));
      }
      return revisit(block_stmt(sw.span, std::move(body)));
    }
  }

  // Cases whose test never matches and that no case falls into.
  std::vector<VarDeclarator> removed_names;
  if (matching) {
    std::vector<SwitchCase> kept;
    kept.reserve(cases.size());
    bool terminated = false;
    bool falls_in = false;
    for (size_t i = 0; i < cases.size(); ++i) {
      SwitchCase& c = cases[i];
      bool keep = true;
      if (non_comparable && i >= *non_comparable) {
        keep = true;
      } else if (selected && i >= *selected) {
        keep = !terminated;
        if (keep) terminated = has_direct_terminator(c.cons);
      } else if (!falls_in && c.test && is_plain_value_lit(**c.test)) {
        keep = false;
      }
      if (keep) {
        falls_in = !has_direct_terminator(c.cons);
        kept.push_back(std::move(c));
      } else {
        hoist_body(c.cons, removed_names);
        falls_in = false;
      }
    }
    cases = std::move(kept);
  }

  // Only the last case, a default, does anything: it always runs. The tests
  // before it run up to the first match, so only the first one surely runs.
  if (!cases.empty() && !cases.back().test) {
    bool idle = true;
    bool later_effects = false;
    bool seen_test = false;
    for (const SwitchCase& c : cases) {
      if (c.test && !c.cons.empty()) idle = false;
      if (c.test) {
        if (seen_test && ExprExt(**c.test).may_have_side_effects(expr_ctx)) later_effects = true;
        seen_test = true;
      }
    }
    if (idle && !later_effects && !case_body_has_stopper(cases.back().cons)) {
      std::vector<Expr> effects;
      if (auto e = ignore_result(std::move(*sw.discriminant), true, expr_ctx)) {
        effects.push_back(std::move(*e));
      }
      for (SwitchCase& c : cases) {
        if (!c.test) continue;
        if (auto e = ignore_result(std::move(**c.test), true, expr_ctx)) {
          effects.push_back(std::move(*e));
        }
      }
      std::vector<Stmt> body = std::move(cases.back().cons);
      trim_case_body(body);
      if (!removed_names.empty()) kuv_utils::prepend_stmt(body, var_stmt(std::move(removed_names)));
      // One statement per effect: a sequence of them would print a comma
      // operator neither target has.
      for (size_t k = effects.size(); k-- > 0;) {
        kuv_utils::prepend_stmt(body, expr_stmt(dummy_span(), std::move(effects[k])));
      }
      return revisit(block_stmt(sw.span, std::move(body)));
    }
  }

  // No case can run.
  if (matching && !selected && !non_comparable &&
      std::ranges::all_of(cases, [](const SwitchCase& c) {
        return c.test && is_plain_value_lit(**c.test) && !case_body_has_stopper(c.cons);
      })) {
    std::vector<VarDeclarator> names;
    for (const SwitchCase& c : cases) hoist_body(c.cons, names);
    for (VarDeclarator& d : removed_names) names.push_back(std::move(d));
    if (names.empty()) return empty_stmt(sw.span);
    return var_stmt(std::move(names));
  }

  if (removed_names.empty()) return Stmt(std::move(sw));
  const auto span = sw.span;
  std::vector<Stmt> stmts;
  stmts.push_back(var_stmt(std::move(removed_names)));
  stmts.push_back(Stmt(std::move(sw)));
  return block_stmt(span, std::move(stmts));
}

}  // namespace kuv_transforms_optimization
