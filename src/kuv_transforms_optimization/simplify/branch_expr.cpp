// Expressions, patterns and `for` heads of the dead-branch remover, and
// `ignore_result`, which reduces an expression whose value nothing reads to
// its side effects.
#include <algorithm>
#include <utility>

#include "kuv_transforms_optimization/simplify/branch.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_utils/node_access.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_transforms_optimization {

using namespace kuv_ast;
using namespace branch_detail;
using kuv_common::SourceSpan;
using kuv_utils::as;
using kuv_utils::as_mut;
using kuv_utils::ExprCtx;
using kuv_utils::ExprExt;

namespace {

// Stands for an expression of which nothing is left, such as an empty sequence. The surrounding
// code must look for it: `rewrite_expr` drops it from binary expressions and `visit_mut_for_stmt`
// from a loop's initializer.
Expr invalid() { return Expr(Invalid{.span = dummy_span()}); }

bool is_invalid(const Expr& e) { return e.kind() == Expr::Kind::Invalid; }

// The global `undefined`, or `void x` with `x` free of effects.
bool is_undefined_value(const Expr& e, const ExprCtx& ctx) {
  // The name can be shadowed by a local binding, so the check asks for the global and not just for
  // the spelling.
  if (ExprExt(e).is_global_ref_to(ctx, "undefined")) return true;
  const auto* u = as<UnaryExpr>(e);
  return u != nullptr && u->op == UnaryOp::Void && !ExprExt(*u->arg).may_have_side_effects(ctx);
}

// The global `undefined`, or `void` of a literal: a default that never
// changes what is bound.
bool is_undefined_default(const Expr& e, const ExprCtx& ctx) {
  if (ExprExt(e).is_global_ref_to(ctx, "undefined")) return true;
  const auto* u = as<UnaryExpr>(e);
  return u != nullptr && u->op == UnaryOp::Void &&
         kuv_utils::calc_literal_cost(*u->arg, true).first;
}

bool is_empty_pattern(const Pat& p) {
  if (const auto* a = as<ArrayPat>(p)) return a->elems.empty();
  if (const auto* o = as<ObjectPat>(p)) return o->props.empty();
  return false;
}

std::optional<Expr> reduce(Expr e, const ExprCtx& ctx) {
  // Parts of a larger expression cannot be directives, so strings are dropped as well.
  return ignore_result(std::move(e), true, ctx);
}

// The side effects of the expressions, in order, as one expression with
// `span`, or nothing.
std::optional<Expr> effects_of(SourceSpan span, std::vector<Box<Expr>> list, const ExprCtx& ctx) {
  // The value given to the combined expression is an `undefined` that nobody reads; the reduction
  // that follows can then drop it and leave the effects.
  return reduce(ctx.preserve_effects(span, kuv_utils::undefined(span), std::move(list)), ctx);
}

std::optional<Expr> ignore_args(SourceSpan span, std::vector<ExprOrSpread> args,
                                const ExprCtx& ctx) {
  // Arguments and array elements both run from left to right and both allow spreads, so the
  // arguments are reduced as an array literal: from `a(), 1` only `a()` is kept.
  std::vector<std::optional<ExprOrSpread>> elems;
  elems.reserve(args.size());
  for (ExprOrSpread& a : args) elems.emplace_back(std::move(a));
  return reduce(Expr(ArrayLit{.span = span, .elems = std::move(elems)}), ctx);
}

std::optional<Expr> ignore_bin(BinExpr b, const ExprCtx& ctx) {
  const SourceSpan span = b.span;
  // Without short-circuiting both operands are evaluated whatever their values, so each is reduced
  // on its own: `f() + 1` leaves `f()`, and `f() * g()` leaves both calls in their order.
  if (!b.op.may_short_circuit()) {
    std::optional<Expr> l = reduce(std::move(*b.left), ctx);
    std::optional<Expr> r = reduce(std::move(*b.right), ctx);
    if (!l) return r;
    if (!r) return l;
    std::vector<Box<Expr>> list;
    list.push_back(Box<Expr>(std::move(*l)));
    list.push_back(Box<Expr>(std::move(*r)));
    return effects_of(span, std::move(list), ctx);
  }
  if (b.op == BinaryOp::LogicalAnd) {
    // The right side is reduced first, because if nothing is left of it the outcome of the left no
    // longer decides anything: `f() && 1` gives `f()`.
    std::optional<Expr> r = reduce(std::move(*b.right), ctx);
    if (!r) return reduce(std::move(*b.left), ctx);
    // The value is known only for a left side without effects, which may therefore vanish: `1 &&
    // f()` gives `f()`, and `0 && f()` gives nothing.
    auto value = ExprExt(*b.left).as_pure_bool(ctx);
    if (value.is(true)) return r;
    if (value.is(false)) return std::nullopt;
    *b.right = std::move(*r);
    return Expr(std::move(b));
  }
  auto value = ExprExt(*b.left).as_pure_bool(ctx);
  // `??` skips its right side for any value but null and undefined: a
  // falsy left side of another type decides nothing.
  if (b.op == BinaryOp::NullishCoalescing && value.is(false)) {
    auto type = ExprExt(*b.left).get_type(ctx);
    if (!type.is(kuv_utils::Type::Null) && !type.is(kuv_utils::Type::Undefined)) {
      value = kuv_utils::BoolValue();
    }
  }
  if (value.is(true)) return std::nullopt;
  if (value.is(false)) return reduce(std::move(*b.right), ctx);
  std::optional<Expr> r = reduce(std::move(*b.right), ctx);
  if (!r) return reduce(std::move(*b.left), ctx);
  *b.right = std::move(*r);
  return Expr(std::move(b));
}

}  // namespace

// Consumes `e`. Each case gives nothing, hands the expression back whole, or takes it apart and
// reduces the pieces. The pieces go through `reduce`, so `drop_string_literals` counts only for
// the outermost expression: a bare `'a'` can stay, but `('a')` in parentheses goes.
std::optional<Expr> ignore_result(Expr e, bool drop_string_literals, const ExprCtx& ctx) {
  switch (e.kind()) {
    case Expr::Kind::Lit: {
      const Lit& lit = *as<Lit>(e);
      switch (lit.kind()) {
        case Lit::Kind::Bool:
        case Lit::Kind::Null:
        case Lit::Kind::Num:
        case Lit::Kind::Regex:
          return std::nullopt;
        case Lit::Kind::Str:
          if (drop_string_literals || as<Str>(lit)->value.view().empty()) return std::nullopt;
          return e;
        default:
          return e;
      }
    }
    case Expr::Kind::Paren:
      return reduce(std::move(*as_mut<ParenExpr>(e)->expr), ctx);
    case Expr::Kind::Assign: {
      const auto& a = *as<AssignExpr>(e);
      // A compound assignment such as `a += a` computes a new value, so only plain `=` can be a
      // no-op.
      if (a.op != AssignOp::Assign) return e;
      const Ident* target = a.left.as_ident();
      const auto* value = as<Ident>(*a.right);
      // Name and hygiene context must both match: two identifiers spelled `a` with different
      // contexts are different bindings, and assigning one to the other is a real change.
      if (target && value && target->sym == value->sym && target->span.ctxt == value->span.ctxt) {
        return std::nullopt;
      }
      return e;
    }
    case Expr::Kind::Bin:
      return ignore_bin(std::move(*as_mut<BinExpr>(e)), ctx);
    case Expr::Kind::Unary: {
      auto& u = *as_mut<UnaryExpr>(e);
      switch (u.op) {
        case UnaryOp::Bang:
          // In `!function () {}()` the `!` is what makes the function an expression. Without it
          // the statement would begin with `function` and be read as a declaration.
          if (const auto* call = as<CallExpr>(*u.arg)) {
            const auto* callee = as<Expr>(call->callee);
            if (callee && callee->kind() == Expr::Kind::Fn) return e;
          }
          return reduce(std::move(*u.arg), ctx);
        case UnaryOp::Minus:
        case UnaryOp::Plus:
        case UnaryOp::Tilde:
        case UnaryOp::Void:
          return reduce(std::move(*u.arg), ctx);
        // `delete` changes an object, so its operator cannot be stripped; `typeof` is handed back
        // whole here too.
        default:
          return e;
      }
    }
    case Expr::Kind::Array: {
      auto& arr = *as_mut<ArrayLit>(e);
      std::vector<std::optional<ExprOrSpread>> kept;
      bool spread = false;
      for (auto& el : arr.elems) {
        // A hole evaluates nothing, so it leaves nothing behind.
        if (!el) continue;
        // A spread runs its operand's iterator, which can have effects, and it cannot stand
        // outside a list. One spread therefore keeps the array around everything that is left:
        // `[...a, 1, f()]` gives `[...a, f()]`.
        if (el->spread) {
          spread = true;
          kept.push_back(std::move(el));
          continue;
        }
        if (auto r = reduce(std::move(*el->expr), ctx)) {
          kept.emplace_back(ExprOrSpread{.spread = std::nullopt, .expr = Box<Expr>(std::move(*r))});
        }
      }
      if (kept.empty()) return std::nullopt;
      if (spread) return Expr(ArrayLit{.span = arr.span, .elems = std::move(kept)});
      std::vector<Box<Expr>> list;
      list.reserve(kept.size());
      for (auto& el : kept) list.push_back(std::move(el->expr));
      return effects_of(arr.span, std::move(list), ctx);
    }
    case Expr::Kind::Object: {
      auto& obj = *as_mut<ObjectLit>(e);
      std::erase_if(obj.props,
                    [](const PropOrSpread& p) { return kuv_utils::calc_literal_cost(p); });
      if (obj.props.empty()) return std::nullopt;
      // Copied first: `obj` refers into `e`, which is moved away within the very call that needs
      // the span.
      const SourceSpan span = obj.span;
      return reduce(
          ctx.preserve_effects(span, kuv_utils::undefined(dummy_span()), Box<Expr>(std::move(e))),
          ctx);
    }
    case Expr::Kind::New: {
      auto& n = *as_mut<NewExpr>(e);
      if (!ExprExt(*n.callee).is_pure_callee(ctx)) return e;
      // The construction itself has no effect, but its arguments are still evaluated. `new A`
      // without parentheses has no argument list and counts as having none.
      return ignore_args(n.span, n.args ? std::move(*n.args) : std::vector<ExprOrSpread>{}, ctx);
    }
    case Expr::Kind::Call: {
      auto& c = *as_mut<CallExpr>(e);
      const auto* callee = as<Expr>(c.callee);
      // `super(...)` and `import(...)` have no callee expression and are kept whole, as is a call
      // whose callee is not known to be pure.
      if (callee == nullptr || !ExprExt(*callee).is_pure_callee(ctx)) return e;
      return ignore_args(c.span, std::move(c.args), ctx);
    }
    case Expr::Kind::Tpl: {
      auto& t = *as_mut<Tpl>(e);
      // The text parts have no effects, so only the interpolated expressions are carried on.
      return effects_of(t.span, std::move(t.exprs), ctx);
    }
    case Expr::Kind::TaggedTpl: {
      auto& t = *as_mut<TaggedTpl>(e);
      if (!ExprExt(*t.tag).is_pure_callee(ctx)) return e;
      return effects_of(t.span, std::move(t.tpl.exprs), ctx);
    }
    case Expr::Kind::Fn:
      return std::nullopt;
    case Expr::Kind::Seq: {
      auto& s = *as_mut<SeqExpr>(e);
      if (s.exprs.empty()) return std::nullopt;
      // Only the last value becomes unused through this call; the earlier ones were unread
      // already, and `visit_mut_seq_expr` deals with them. `(f(), 1)` gives `f()`.
      Box<Expr> last = std::move(s.exprs.back());
      s.exprs.pop_back();
      if (auto r = reduce(std::move(*last), ctx)) s.exprs.push_back(Box<Expr>(std::move(*r)));
      if (s.exprs.empty()) return std::nullopt;
      if (s.exprs.size() == 1) return std::move(*s.exprs.front());
      return e;
    }
    case Expr::Kind::Cond: {
      auto& c = *as_mut<CondExpr>(e);
      const SourceSpan span = c.span;
      // A branch with nothing left turns the conditional into a logical expression: `a() ? b() :
      // 1` gives `a() && b()`, and `a() ? 1 : b()` gives `a() || b()`. With `a() ? 1 : 2` the
      // intermediate `a() && 1` is reduced again, to `a()`.
      std::optional<Expr> alt = reduce(std::move(*c.alt), ctx);
      if (!alt) {
        return reduce(Expr(BinExpr{.span = span,
                                   .op = BinaryOp::LogicalAnd,
                                   .left = std::move(c.test),
                                   .right = std::move(c.cons)}),
                      ctx);
      }
      std::optional<Expr> cons = reduce(std::move(*c.cons), ctx);
      if (!cons) {
        return reduce(Expr(BinExpr{.span = span,
                                   .op = BinaryOp::LogicalOr,
                                   .left = std::move(c.test),
                                   .right = Box<Expr>(std::move(*alt))}),
                      ctx);
      }
      *c.cons = std::move(*cons);
      *c.alt = std::move(*alt);
      return e;
    }
    default:
      return e;
  }
}

void Remover::visit_mut_expr(Expr& e) {
  // Children come first, so that `rewrite_expr` meets sequences already shortened and operands
  // already marked as invalid.
  kuv_visit::visit_mut_expr(*this, e);
  rewrite_expr(e);
}

// Apart from the walk, so that its temporaries take no room in the frames a
// long chain stacks up.
[[gnu::noinline]] void Remover::rewrite_expr(Expr& e) {
  switch (e.kind()) {
    case Expr::Kind::Bin: {
      auto& b = *as_mut<BinExpr>(e);
      if (is_invalid(*b.left)) {
        // `e` owns the operand, so it is moved out before `e` is overwritten; assigning straight
        // from inside `e` would read from a node being replaced. The other cases take the same
        // step.
        Box<Expr> right = std::move(b.right);
        e = std::move(*right);
      } else if (is_invalid(*b.right)) {
        Box<Expr> left = std::move(b.left);
        e = std::move(*left);
      }
      return;
    }
    case Expr::Kind::Assign: {
      auto& a = *as_mut<AssignExpr>(e);
      if (a.op != AssignOp::Assign) return;
      const auto* target = std::get_if<Box<Pat>>(&a.left.base());
      if (target == nullptr) return;
      bool empty = false;
      if (const auto* o = as<ObjectPat>(**target)) empty = o->props.empty();
      if (const auto* arr = as<ArrayPat>(**target)) {
        // `all_of` holds for an empty list, so `[]` counts as empty just like a pattern made of
        // holes.
        empty = std::ranges::all_of(arr->elems, [](const auto& el) { return !el.has_value(); });
      }
      // An assignment yields the value of its right side, so that side can take its place: `({} =
      // f())` becomes `f()`.
      if (empty) {
        Box<Expr> right = std::move(a.right);
        e = std::move(*right);
      }
      return;
    }
    case Expr::Kind::Cond: {
      auto& c = *as_mut<CondExpr>(e);
      // The test disappears with the conditional, so it must be free of effects. Both branches
      // then yield undefined, and the first can stand for either.
      if (!ExprExt(*c.test).may_have_side_effects(expr_ctx) &&
          is_undefined_value(*c.cons, expr_ctx) && is_undefined_value(*c.alt, expr_ctx)) {
        Box<Expr> cons = std::move(c.cons);
        e = std::move(*cons);
      }
      return;
    }
    case Expr::Kind::Seq: {
      auto& s = *as_mut<SeqExpr>(e);
      if (s.exprs.size() == 1) {
        Box<Expr> only = std::move(s.exprs.front());
        e = std::move(*only);
      } else if (s.exprs.empty()) {
        e = invalid();
      }
      return;
    }
    default:
      return;
  }
}

void Remover::visit_mut_seq_expr(SeqExpr& e) {
  for (Box<Expr>& x : e.exprs) visit_mut_expr(*x);
  if (e.exprs.empty()) return;
  // The last expression is the value of the whole sequence and must not be reduced, so it is set
  // aside and put back at the end.
  Box<Expr> last = std::move(e.exprs.back());
  e.exprs.pop_back();
  // A member or `eval` last keeps the value before it in place: `(0, o.m)()`
  // calls `m` without `o` as its receiver.
  const bool keep_first = Expr::directness_maters(*last);
  std::vector<Box<Expr>> kept;
  kept.reserve(e.exprs.size() + 1);
  for (size_t i = 0; i < e.exprs.size(); ++i) {
    if (keep_first && i == 0) {
      kept.push_back(std::move(e.exprs[i]));
      continue;
    }
    // `keep_first` also decides about strings: `(1, f(), x)` gives `(f(), x)` and `('a', x)` keeps
    // its string, but `(0, 'a', o.m)` gives `(0, o.m)`. If only the last expression is left,
    // `rewrite_expr` unwraps the sequence afterwards.
    if (auto r = ignore_result(std::move(*e.exprs[i]), keep_first, expr_ctx)) {
      kept.push_back(Box<Expr>(std::move(*r)));
    }
  }
  kept.push_back(std::move(last));
  e.exprs = std::move(kept);
}

void Remover::visit_mut_for_stmt(ForStmt& s) {
  if (s.init) {
    if (auto* init = std::get_if<Box<Expr>>(&s.init->base())) {
      visit_mut_expr(**init);
      if (is_invalid(**init)) s.init.reset();
    } else {
      visit_mut_var_decl(*std::get<Box<VarDecl>>(s.init->base()));
    }
  }
  visit_mut_opt_expr(s.test);
  visit_mut_opt_expr(s.update);
  visit_mut_stmt(*s.body);

  // Nothing reads the values of the initializer and the update, so both are cut down to their
  // effects: `for (1; a; 2)` becomes `for (; a; )`.
  if (s.init) {
    if (auto* init = std::get_if<Box<Expr>>(&s.init->base())) {
      if (auto r = ignore_result(std::move(**init), true, expr_ctx)) {
        **init = std::move(*r);
      } else {
        s.init.reset();
      }
    }
  }
  if (s.update) {
    if (auto r = ignore_result(std::move(**s.update), true, expr_ctx)) {
      **s.update = std::move(*r);
    } else {
      s.update.reset();
    }
  }
  if (s.test) {
    // Known only for a test without effects. A missing test counts as true, so a true one can
    // simply go.
    if (auto value = ExprExt(**s.test).as_pure_bool(expr_ctx); value.is_known()) {
      if (value.get()) {
        s.test.reset();
      } else {
        // The false case has to be spelled out, since leaving the test out would mean an endless
        // loop. `rewrite_stmt` looks for exactly this literal to remove the body.
        SourceSpan span = (*s.test)->span();
        **s.test = Expr(Lit(Bool{.span = span, .value = false}));
      }
    }
  }
}

void Remover::visit_mut_pat(Pat& p) {
  // Inner patterns are cleaned first, so emptiness moves outwards: in `{a: {b: {}}}` the inner
  // pattern loses `b`, becomes `{}`, and then `a` goes too.
  kuv_visit::visit_mut_pat(*this, p);
  if (auto* o = as_mut<ObjectPat>(p)) {
    const bool has_rest = std::ranges::any_of(o->props, [](const ObjectPatProp& prop) {
      return prop.kind() == ObjectPatProp::Kind::Rest;
    });
    // A rest element collects the keys not named before it. Removing `a` from `{a: {}, ...r}`
    // would make `a` show up in `r`.
    if (has_rest) return;
    std::erase_if(o->props, [](const ObjectPatProp& prop) {
      const auto* kv = as<KeyValuePatProp>(prop);
      // A computed key holds an expression that runs during destructuring, as in `{[f()]: {}}`, so
      // such a property stays.
      return kv != nullptr && kv->key.kind() != PropName::Kind::Computed &&
             is_empty_pattern(*kv->value);
    });
    return;
  }
  if (auto* a = as_mut<AssignPat>(p)) {
    const Expr& d = *a->right;
    const auto* lit = as<Lit>(d);
    const auto* target = as<ObjectPat>(*a->left);
    if (is_undefined_default(d, expr_ctx) ||
        (target && target->props.empty() && lit && lit->kind() == Lit::Kind::Num)) {
      Box<Pat> left = std::move(a->left);
      p = std::move(*left);
    }
  }
}

void Remover::visit_mut_array_pat(ArrayPat& p) {
  for (auto& el : p.elems) {
    if (el) visit_mut_pat(*el);
  }
  // A hole is not removable here, so it ends the cut from the right just as an element that binds
  // a name does.
  auto removable = [](const std::optional<Pat>& el) { return el && is_empty_pattern(*el); };
  // Only the tail may be cut, because an element's position decides which value it receives. For
  // `[{}, a, [], {}]` `end` goes from 4 to 2, which leaves `[{}, a]`.
  size_t end = p.elems.size();
  while (end > 0 && removable(p.elems[end - 1])) --end;
  // If every element is removable, the pattern stays as written. Cutting them all would leave
  // `[]`, which the emptiness checks treat as a pattern that can go.
  if (end == 0) return;
  p.elems.erase(p.elems.begin() + static_cast<std::ptrdiff_t>(end), p.elems.end());
}

void Remover::visit_mut_object_pat_prop(ObjectPatProp& p) {
  kuv_visit::visit_mut_object_pat_prop(*this, p);
  // A default applies only when the value is undefined, so an undefined default changes nothing:
  // `{a = void 0}` becomes `{a}`.
  if (auto* a = as_mut<AssignPatProp>(p);
      a && a->value && is_undefined_default(**a->value, expr_ctx)) {
    a->value.reset();
  }
}

}  // namespace kuv_transforms_optimization
