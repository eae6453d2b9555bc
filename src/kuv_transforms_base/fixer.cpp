/*
 * Strips the parentheses from expressions and puts back those the printed text needs to parse to
 * the same tree. For each expression the walk unwraps it, visits the children under a context that
 * tells where they stand, restores the context and then decides on parentheses; the visitors of
 * the parent nodes add those that depend on the parent's own syntax. `ctx_` and `in_for_head_` are
 * shared by the whole walk, so a method that changes them must put the old value back. `span_map_`
 * records the span of each removed pair, so that a pair put back by `wrap` gets its old span, and
 * comments of the other pairs can move to the bare expression.
 */
#include "kuv_transforms_base/fixer.hpp"

#include <cmath>
#include <utility>

namespace kuv_transforms_base::fixer {

using namespace kuv_ast;
using kuv_common::SourceSpan;

namespace {

using K = Expr::Kind;

bool is(const Expr& e, K k) { return e.kind() == k; }

template <class... Ks>
bool is_any(const Expr& e, Ks... ks) {
  return ((e.kind() == ks) || ...);
}

// Function, arrow and literal values: dropping one from a non-final sequence
// position changes nothing but the padding.
bool is_pure_value(const Expr& e) { return is_any(e, K::Fn, K::Arrow, K::Lit); }

const Number* as_number(const Expr& e) {
  const auto* lit = std::get_if<Lit>(&e.base());
  return lit != nullptr ? std::get_if<Number>(&lit->base()) : nullptr;
}

bool is_fn_callee(const Expr& e) { return is(e, K::Fn); }

// Whether an `else` written after this statement would bind to an `if`
// nested inside it.
bool takes_else(const Stmt& s) {
  switch (s.kind()) {
    case Stmt::Kind::If: {
      const auto& i = std::get<IfStmt>(s.base());
      // An `if` without `else` would take the new one; with an `else`, the answer depends on the
      // statement in that branch, as in `if (a) b; else if (c) d;`, where the inner `if` takes it.
      return !i.alt.has_value() || takes_else(**i.alt);
    }
    case Stmt::Kind::Labeled:
      return takes_else(*std::get<LabeledStmt>(s.base()).body);
    case Stmt::Kind::While:
      return takes_else(*std::get<WhileStmt>(s.base()).body);
    case Stmt::Kind::For:
      return takes_else(*std::get<ForStmt>(s.base()).body);
    case Stmt::Kind::ForIn:
      return takes_else(*std::get<ForInStmt>(s.base()).body);
    case Stmt::Kind::ForOf:
      return takes_else(*std::get<ForOfStmt>(s.base()).body);
    default:
      return false;
  }
}

void ignore_padding_value(std::vector<Box<Expr>>& list) {
  // A two-element list keeps its padding: in `(0, a.b)()` the 0 stops the call from passing `a` as
  // `this`. In a longer list another element does that job: `(1, 2, x, y)` arrives as `1, x, y`
  // and leaves as `x, y`.
  if (list.size() < 3) return;
  std::vector<Box<Expr>> kept;
  for (size_t i = 0; i < list.size(); ++i)
    if (i + 1 == list.size() || !is_pure_value(*list[i])) kept.push_back(std::move(list[i]));
  list = std::move(kept);
}

}  // namespace

void Fixer::visit_mut_module(Module& m) {
  span_map_.clear();
  kuv_visit::visit_mut_module(*this, m);
  if (comments_ != nullptr) {
    // `wrap` erases the entries it uses, so what is left after the walk are pairs that were not
    // put back through it. Their comments hang on the positions of the parentheses and would be
    // lost to the printed expression unless moved to its own start and end.
    for (const auto& [expr, paren] : span_map_) {
      kuv_common::BytePosition lo(std::get<0>(expr)), hi(std::get<1>(expr));
      comments_->add_leading_comments(lo, comments_->take_leading(paren.lo));
      comments_->add_trailing_comments(hi, comments_->take_trailing(paren.hi));
    }
  }
  span_map_.clear();
}

void Fixer::visit_mut_expr(Expr& e) {
  FixerContext old = ctx_;
  // The kinds whose leftmost child starts where they start hand a statement
  // start on to their children. The kind is judged with the parentheses
  // already removed: judged on them, `(({} + a) + b);` would lose the
  // statement start below its outer parentheses and print `{} + a + b;`.
  unwrap_expr(e);
  // The listed kinds print their leftmost child first, so that child still stands at the statement
  // start. A prefix `++x` starts with its operator and is therefore left out, while `x++` passes
  // the context on.
  if (ctx_ == FixerContext::Default) {
    bool passes_default =
        is_any(e, K::Bin, K::Assign, K::Member, K::Cond, K::Seq, K::TaggedTpl, K::OptChain) ||
        (is(e, K::Update) && !std::get<UpdateExpr>(e.base()).prefix);
    if (!passes_default) ctx_ = FixerContext::Free;
  }
  kuv_visit::visit_mut_expr(*this, e);
  // The context must be back before the parentheses are decided: a call at a statement start
  // visits its children as `Free`, yet its function callee has to be judged under `Default`.
  ctx_ = old;
  wrap_with_paren_if_required(e);
}

void Fixer::unwrap_expr(Expr& e) {
  if (auto* s = std::get_if<SeqExpr>(&e.base()); s != nullptr && s->exprs.size() == 1) {
    Box<Expr> inner = std::move(s->exprs.front());
    unwrap_expr(*inner);
    e = std::move(*inner);
  } else if (auto* p = std::get_if<ParenExpr>(&e.base())) {
    unwrap_expr(*p->expr);
    // These keep their parentheses: `(a?.b).c` throws when `a` is null, whereas `a?.b.c`
    // short-circuits to undefined.
    if (is_any(*p->expr, K::OptChain, K::TsAs)) return;
    // The inner expression is unwrapped first, so for `((a))` the entry for `a` is written with
    // the inner pair and then overwritten with the outer one.
    span_map_[key(p->expr->span())] = p->span;
    // The child is moved to a local first, since assigning to `e` destroys the node that owns it.
    Box<Expr> inner = std::move(p->expr);
    e = std::move(*inner);
  }
}

void Fixer::wrap(Expr& e) {
  SourceSpan span = e.span();
  // Reuses the span of the pair that was removed from this expression, if there was one. Erasing
  // the entry keeps the comments at the parentheses when the module ends.
  if (auto it = span_map_.find(key(span)); it != span_map_.end()) {
    span = it->second;
    span_map_.erase(it);
  }
  Box<Expr> inner(std::move(e));
  e = Expr(ParenExpr{.span = span, .expr = std::move(inner)});
}

// What remains of an expression whose value is ignored; pure values remain
// only as the first padding value. The operand of a dropped `void` comes out
// of the parentheses the operator needed and is fixed again for its new
// place, so that a second run finds nothing to remove; `first` tells whether
// that place starts the sequence.
std::optional<Box<Expr>> Fixer::ignore_return_value(Box<Expr> e, bool& padding, bool first) {
  // `padding` is shared by all elements of one sequence, nested ones included, so the first pure
  // value stays and later ones go.
  if (is_pure_value(*e)) {
    if (padding) return std::nullopt;
    padding = true;
    return e;
  }
  if (auto* u = std::get_if<UnaryExpr>(&e->base()); u != nullptr && u->op == UnaryOp::Void) {
    Box<Expr> arg = std::move(u->arg);
    // Must come before the recursive call, which may return the operand as it is. Only an operand
    // that opens the sequence can stand at a statement start, so the others are fixed as `Free`.
    fix_in(*arg, first ? ctx_ : FixerContext::Free);
    return ignore_return_value(std::move(arg), padding, first);
  }
  if (auto* s = std::get_if<SeqExpr>(&e->base())) {
    std::vector<Box<Expr>> kept;
    size_t n = s->exprs.size();
    for (size_t i = 0; i < n; ++i) {
      if (i + 1 == n) {
        kept.push_back(std::move(s->exprs[i]));
      } else if (auto r = ignore_return_value(std::move(s->exprs[i]), padding, first && i == 0)) {
        kept.push_back(std::move(*r));
      }
    }
    if (kept.empty()) return std::nullopt;
    if (kept.size() == 1) return std::move(kept.front());
    return Box<Expr>(Expr(SeqExpr{.span = s->span, .exprs = std::move(kept)}));
  }
  return e;
}

// The rules for a function-expression callee: it needs parentheses where
// the call could start a statement, and a `new` takes the call as its callee.
void Fixer::wrap_fn_callee(Expr& whole, Expr& callee) {
  if (is_fn_callee(callee)) {
    // `x = function () {}()` parses bare. At a statement start `function` would open a
    // declaration, so the callee is wrapped: `(function () {})()`. Under `new` the whole call is
    // wrapped, or `new` would take the function itself as its constructor.
    switch (ctx_) {
      case FixerContext::Forced:
      case FixerContext::Free:
        break;
      case FixerContext::CalleeNew:
        wrap(whole);
        return;
      case FixerContext::Default:
      case FixerContext::Callee:
        wrap(callee);
        break;
    }
    return;
  }
  if (is_any(callee, K::Assign, K::Arrow, K::Await)) {
    wrap(callee);
  } else if (is(callee, K::Seq)) {
    SourceSpan span = callee.span();
    // Built by hand and not through `wrap`: the pair takes the sequence's own span, and an entry
    // in `span_map_` stays for the comment transfer at the end of the module.
    Box<Expr> inner(std::move(callee));
    callee = Expr(ParenExpr{.span = span, .expr = std::move(inner)});
  }
}

void Fixer::wrap_with_paren_if_required(Expr& e) {
  switch (e.kind()) {
    case K::Bin: {
      auto& b = std::get<BinExpr>(e.base());
      // In a `for` head a bare `in` would be read as the start of a `for…in`, so `for (let i =
      // ("a" in b); ; )` needs the pair.
      if (b.op == BinaryOp::In && in_for_head_) {
        wrap(e);
      } else if (ctx_ == FixerContext::Default && is_any(*b.left, K::Object, K::Fn, K::Class)) {
        // Wrapping the left operand is enough to hide the leading `{`, `function` or `class`:
        // `({}) + a`.
        wrap(b.left);
      }
      break;
    }
    case K::Cond: {
      auto& c = std::get<CondExpr>(e.base());
      // The first group binds no tighter than `?:`, so `(a = b) ? c : d` would regroup without the
      // pair. The second group matters at a statement start, where its first token would be
      // misread.
      if (is_any(*c.test, K::Assign, K::Cond, K::Seq, K::Arrow, K::Yield) ||
          (ctx_ == FixerContext::Default && is_any(*c.test, K::Object, K::Fn, K::Class)))
        wrap(c.test);
      if (is(*c.cons, K::Seq)) wrap(c.cons);
      if (is(*c.alt, K::Seq)) wrap(c.alt);
      if (ctx_ == FixerContext::CalleeNew) wrap(e);
      break;
    }
    case K::Call: {
      auto& c = std::get<CallExpr>(e.base());
      if (auto* callee = std::get_if<Box<Expr>>(&c.callee.base())) wrap_fn_callee(e, **callee);
      break;
    }
    case K::OptChain: {
      auto& o = kuv_ast::get_node<OptChainExpr>(e.base());
      if (auto* call = std::get_if<OptCall>(&o.base.base())) wrap_fn_callee(e, *call->callee);
      break;
    }
    case K::Seq:
      flatten_seq(e);
      break;
    default:
      break;
  }
}

void Fixer::flatten_seq(Expr& e) {
  auto& seq = std::get<SeqExpr>(e.base());
  SourceSpan span = seq.span;
  size_t n = seq.exprs.size();
  // Counts the elements as if nested sequences were spread out. For `(a, (b, c))` the count is 3
  // against an `n` of 2, and that difference turns on the lifting below, giving `a, b, c`.
  size_t count = 0;
  for (const auto& el : seq.exprs) {
    if (const auto* s = std::get_if<SeqExpr>(&el->base())) {
      count += s->exprs.size();
    } else if (const auto* p = std::get_if<ParenExpr>(&el->base());
               p != nullptr && is(*p->expr, K::Seq)) {
      count += std::get<SeqExpr>(p->expr->base()).exprs.size();
    } else {
      count += 1;
    }
  }
  bool padding = false;
  std::vector<Box<Expr>> out;
  // A sequence that comes back from a dropped `void` joins the list.
  auto keep_ignored = [&](Box<Expr> el) {
    // `out.empty()` is read before anything is added, so it tells whether this element will open
    // the new sequence.
    auto r = ignore_return_value(std::move(el), padding, out.empty());
    if (!r) return;
    if (auto* inner = std::get_if<SeqExpr>(&(*r)->base())) {
      for (auto& x : inner->exprs) out.push_back(std::move(x));
    } else {
      out.push_back(std::move(*r));
    }
  };
  for (size_t i = 0; i < n; ++i) {
    bool last = i + 1 == n;
    Box<Expr>& el = seq.exprs[i];
    auto* nested = count != n ? std::get_if<SeqExpr>(&el->base()) : nullptr;
    if (nested != nullptr) {
      size_t m = nested->exprs.size();
      for (size_t j = 0; j < m; ++j) {
        // The very last element is the value of the whole sequence, so it is kept without going
        // through `ignore_return_value`.
        if (last && j + 1 == m) {
          out.push_back(std::move(nested->exprs[j]));
        } else {
          keep_ignored(std::move(nested->exprs[j]));
        }
      }
    } else if (last) {
      out.push_back(std::move(el));
    } else {
      keep_ignored(std::move(el));
    }
  }
  if (out.size() == 1) {
    Box<Expr> only = std::move(out.front());
    e = std::move(*only);
    return;
  }
  ignore_padding_value(out);
  // Dropping elements can bring a later one to the front. In `1, function () {}(), b;` the call
  // was visited as `Free` and got no parentheses; once the 1 is gone it opens the statement, so
  // its callee is wrapped now.
  if (ctx_ == FixerContext::Default) {
    if (auto* call = std::get_if<CallExpr>(&out.front()->base())) {
      if (auto* callee = std::get_if<Box<Expr>>(&call->callee.base());
          callee != nullptr && is_fn_callee(**callee))
        wrap(*callee);
    }
  }
  e = Expr(SeqExpr{.span = span, .exprs = std::move(out)});
  // `Forced` marks places where a comma would end the expression: `let x = (a, b)` or `f((a, b))`,
  // which would otherwise declare a second variable or pass two arguments.
  if (ctx_ == FixerContext::Forced) {
    Box<Expr> inner(std::move(e));
    e = Expr(ParenExpr{.span = span, .expr = std::move(inner)});
  }
}

void Fixer::visit_mut_stmt(Stmt& s) {
  FixerContext old = ctx_;
  // A statement nested in an expression, such as one in a function body, must not inherit the
  // context around that expression. Expression statements set `Default` themselves.
  ctx_ = FixerContext::Free;
  kuv_visit::visit_mut_stmt(*this, s);
  ctx_ = old;
}

void Fixer::visit_mut_expr_stmt(ExprStmt& s) {
  fix_in(*s.expr, FixerContext::Default);
  handle_expr_stmt(*s.expr);
}

void Fixer::handle_expr_stmt(Expr& e) {
  if (is_any(e, K::Object, K::Fn, K::Class)) {
    wrap(e);
  } else if (auto* a = std::get_if<AssignExpr>(&e.base())) {
    // For `({ a } = b);` the pair goes round the whole assignment, because a parenthesised object
    // pattern is not a valid target.
    if (const auto* p = std::get_if<Box<Pat>>(&a->left.base());
        p != nullptr && (*p)->kind() == Pat::Kind::Object)
      wrap(e);
  } else if (auto* s = std::get_if<SeqExpr>(&e.base())) {
    for (size_t i = 0; i + 1 < s->exprs.size(); ++i) handle_expr_stmt(*s->exprs[i]);
  }
}

void Fixer::visit_mut_for_stmt(ForStmt& s) {
  bool old = in_for_head_;
  in_for_head_ = true;
  if (s.init) kuv_visit::visit_mut_with(*s.init, *this);
  if (s.test) kuv_visit::visit_mut_with(**s.test, *this);
  if (s.update) kuv_visit::visit_mut_with(**s.update, *this);
  // The body is outside the head, so `in` may stand bare there. The old value comes back
  // afterwards because this loop may itself lie in a function inside another loop's head.
  in_for_head_ = false;
  kuv_visit::visit_mut_with(*s.body, *this);
  in_for_head_ = old;
}

void Fixer::visit_mut_for_of_stmt(ForOfStmt& s) {
  kuv_visit::visit_mut_with(s.left, *this);
  kuv_visit::visit_mut_with(*s.right, *this);
  fix_in(*s.body, FixerContext::Free);
  // `for (async of x)` is ruled out by the grammar, so the name is printed as `(async)`; `for
  // await` has no such rule.
  if (!s.await_token) {
    if (auto* p = std::get_if<Box<Pat>>(&s.left.base())) {
      Pat& pat = **p;
      if (auto* b = std::get_if<BindingIdent>(&pat.base());
          b != nullptr && b->id.sym.view() == "async") {
        // A binding identifier has no place for parentheses, so it is first turned into an
        // expression pattern, which the next check then wraps.
        Ident id = std::move(b->id);
        pat = Pat(Box<Expr>(Expr(std::move(id))));
      }
      if (auto* pe = std::get_if<Box<Expr>>(&pat.base())) {
        if (const auto* id = std::get_if<Ident>(&(*pe)->base());
            id != nullptr && id->sym.view() == "async")
          wrap(*pe);
      }
    }
  }
  if (is_any(*s.right, K::Seq, K::Await)) wrap(s.right);
}

void Fixer::visit_mut_if_stmt(IfStmt& s) {
  kuv_visit::visit_mut_with(*s.test, *this);
  fix_in(*s.cons, FixerContext::Free);
  if (s.alt) fix_in(**s.alt, FixerContext::Free);
  // `if (a) { if (b) c; } else d` must keep its braces, or the `else` would move to the inner
  // `if`. The block is added whether or not this `if` has an `else`.
  if (takes_else(*s.cons)) {
    SourceSpan span = s.cons->span();
    std::vector<Stmt> stmts;
    stmts.push_back(std::move(*s.cons));
    *s.cons = Stmt(BlockStmt{.span = span, .stmts = std::move(stmts)});
  }
}

void Fixer::visit_mut_var_declarator(VarDeclarator& d) {
  kuv_visit::visit_mut_with(d.name, *this);
  if (d.init) fix_in(**d.init, FixerContext::Forced);
}

void Fixer::visit_mut_array_lit(ArrayLit& a) {
  FixerContext old = ctx_;
  ctx_ = FixerContext::Forced;
  for (auto& el : a.elems) {
    // Holes, as in `[a, , b]`, have no expression to visit.
    if (!el) continue;
    kuv_visit::visit_mut_with(*el->expr, *this);
    if (!el->spread && is(*el->expr, K::Yield)) wrap(el->expr);
  }
  ctx_ = old;
}

void Fixer::fix_args(std::vector<ExprOrSpread>& args) {
  FixerContext old = ctx_;
  // Under `Forced` a sequence argument wraps itself, so `f((a, b))` still passes one argument.
  ctx_ = FixerContext::Forced;
  for (auto& a : args) {
    kuv_visit::visit_mut_with(*a.expr, *this);
    if (!a.spread && is(*a.expr, K::Yield)) wrap(a.expr);
  }
  ctx_ = old;
}

void Fixer::visit_mut_call_expr(CallExpr& c) {
  fix_args(c.args);
  if (auto* callee = std::get_if<Box<Expr>>(&c.callee.base())) {
    fix_in(**callee, FixerContext::Callee);
    // Assignment, arrow, function and sequence callees are not handled here but in
    // `wrap_fn_callee`, which runs once this visit has returned. A callee wrapped here is a
    // `ParenExpr` by then and gets no second pair.
    wrap_callee(**callee);
  }
}

void Fixer::visit_mut_opt_call(OptCall& c) {
  fix_args(c.args);
  fix_in(*c.callee, FixerContext::Callee);
  wrap_callee(*c.callee);
}

void Fixer::wrap_callee(Expr& callee) {
  bool other_lit = false;
  if (const auto* lit = std::get_if<Lit>(&callee.base()))
    other_lit = lit->kind() != Lit::Kind::Str && lit->kind() != Lit::Kind::Num;
  if (other_lit || is_any(callee, K::Object, K::Unary, K::Bin, K::Cond, K::Yield, K::Await))
    wrap(callee);
}

void Fixer::visit_mut_new_expr(NewExpr& n) {
  if (n.args) fix_args(*n.args);
  // `new (a())()` constructs what `a()` returns; without the pair `new` would construct `a` and
  // call the result.
  fix_in(*n.callee, FixerContext::CalleeNew);
  // An arrow callee needs them too: `new () => a()` does not parse.
  if (is_any(*n.callee, K::Unary, K::Bin, K::Assign, K::Call, K::Seq, K::Lit, K::Yield, K::Await,
             K::Arrow))
    wrap(n.callee);
}

void Fixer::visit_mut_member_expr(MemberExpr& m) {
  // The object inherits the context, so a call deep in a `new` callee still sees `CalleeNew`: `new
  // (a().b)()` comes out as `new (a()).b()`. An argument-less `new` is wrapped as well, because
  // `(new a).b` and `new a.b` differ.
  kuv_visit::visit_mut_with(*m.obj, *this);
  kuv_visit::visit_mut_with(m.prop, *this);
  const Expr& obj = *m.obj;
  if (is(obj, K::Object) && ctx_ == FixerContext::Forced) return;
  bool needs = is_any(obj, K::Object, K::Fn, K::Unary, K::Update, K::Bin, K::Assign, K::Cond,
                      K::Seq, K::Arrow, K::Class, K::Yield, K::Await) ||
               (is(obj, K::Call) && ctx_ == FixerContext::CalleeNew) ||
               (is(obj, K::New) && !std::get<NewExpr>(obj.base()).args.has_value());
  if (needs) wrap(m.obj);
}

void Fixer::visit_mut_computed_prop_name(ComputedPropName& c) {
  fix_in(*c.expr, FixerContext::Free);
}

void Fixer::visit_mut_prop_name(PropName& p) {
  kuv_visit::visit_mut_prop_name(*this, p);
  if (auto* c = std::get_if<ComputedPropName>(&p.base()); c != nullptr && is(*c->expr, K::Seq))
    wrap(c->expr);
}

void Fixer::visit_mut_unary_expr(UnaryExpr& u) {
  fix_in(*u.arg, FixerContext::Free);
  const Expr& arg = *u.arg;
  if (const auto* b = std::get_if<BinExpr>(&arg.base())) {
    // `-(2 * 3)` may print as `-2 * 3`, since both give -6. A left factor with its own sign is
    // excluded, because two minus signs in a row would read as `--`.
    if (u.op == UnaryOp::Minus && (b->op == BinaryOp::Mul || b->op == BinaryOp::Div)) {
      const Number* l = as_number(*b->left);
      const Number* r = as_number(*b->right);
      if (l != nullptr && r != nullptr && !std::signbit(l->value)) return;
    }
    wrap(u.arg);
    return;
  }
  if (is_any(arg, K::Assign, K::Cond, K::Seq, K::Arrow, K::Yield)) wrap(u.arg);
}

void Fixer::visit_mut_bin_expr(BinExpr& b) {
  // The left operand keeps the current context because it prints first; the right one follows an
  // operator and can't open a statement.
  kuv_visit::visit_mut_with(*b.left, *this);
  fix_in(*b.right, FixerContext::Free);
  BinaryOp op = b.op;
  switch (op) {
    case BinaryOp::Lt:
    case BinaryOp::LtEq:
    case BinaryOp::Gt:
    case BinaryOp::GtEq:
      if (is_any(*b.left, K::Update, K::Lit) && is_any(*b.right, K::Update, K::Lit)) return;
      break;
    case BinaryOp::LogicalOr:
    case BinaryOp::LogicalAnd:
      if (is(*b.left, K::Update)) {
        if (is(*b.right, K::Assign)) wrap(b.right);
        return;
      }
      break;
    case BinaryOp::Exp: {
      const Number* n = as_number(*b.left);
      // `-a ** b` is a syntax error, so a unary base needs the pair. A negative number literal
      // prints with a minus sign and falls under the same rule.
      if (is(*b.left, K::Unary) || (n != nullptr && std::signbit(n->value))) wrap(b.left);
      break;
    }
    default:
      break;
  }

  if (is_any(*b.right, K::Assign, K::Cond, K::Seq, K::Arrow, K::Yield)) {
    wrap(b.right);
  } else if (const auto* r = std::get_if<BinExpr>(&b.right->base())) {
    // With different operators, equal precedence on the right also needs the pair: `a - (b + c)`.
    // With the same operator, `a - (b - c)` needs it, but the logical operators group freely and
    // `**` already groups to the right.
    if (r->op != op) {
      if (r->op.precedence() <= op.precedence() ||
          (op == BinaryOp::NullishCoalescing && r->op == BinaryOp::LogicalAnd))
        wrap(b.right);
    } else if (op != BinaryOp::LogicalOr && op != BinaryOp::LogicalAnd &&
               op != BinaryOp::NullishCoalescing && op != BinaryOp::Exp) {
      wrap(b.right);
    }
  }

  bool equality = op == BinaryOp::EqEq || op == BinaryOp::NotEq || op == BinaryOp::EqEqEq ||
                  op == BinaryOp::NotEqEq;
  const Expr& left = *b.left;
  if (is(left, K::Object)) {
    if (equality || op == BinaryOp::InstanceOf) wrap(b.left);
  } else if (const auto* u = std::get_if<UnaryExpr>(&left.base())) {
    if ((u->op == UnaryOp::Void && !equality) || u->op == UnaryOp::Delete) wrap(b.left);
  } else if (is_any(left, K::Assign, K::Cond, K::Seq, K::Arrow, K::Yield)) {
    wrap(b.left);
  } else if (const auto* l = std::get_if<BinExpr>(&left.base())) {
    // Keeps `(a + b) * c` from regrouping. The last case is `(a ** b) ** c`, which would otherwise
    // be read as `a ** (b ** c)`.
    if ((l->op == BinaryOp::NullishCoalescing && op != BinaryOp::NullishCoalescing) ||
        l->op.precedence() < op.precedence() ||
        (l->op.precedence() == op.precedence() && op == BinaryOp::Exp))
      wrap(b.left);
  }

  if (op == BinaryOp::NullishCoalescing) {
    if (const auto* l = std::get_if<BinExpr>(&b.left->base());
        l != nullptr && l->op != BinaryOp::NullishCoalescing)
      wrap(b.left);
  }
}

void Fixer::visit_mut_assign_expr(AssignExpr& a) {
  kuv_visit::visit_mut_with(a.left, *this);
  fix_in(*a.right, FixerContext::Free);
  // The inner assignments have been visited already, so in `a = b = (c, d)` the sequence sits in
  // its own pair when the outer assignment gets here, and no second pair is added.
  const Expr* end = a.right.get();
  while (const auto* inner = std::get_if<AssignExpr>(&end->base())) end = inner->right.get();
  if (is(*end, K::Seq)) wrap(a.right);
  if (Expr* target = a.left.as_expr()) {
    auto* member = std::get_if<MemberExpr>(&target->base());
    // An assignment target can't contain a bare optional chain, so the loop goes down the objects
    // of the target and wraps the first one it meets: `(a?.b).c = 1`.
    while (member != nullptr) {
      if (is(*member->obj, K::OptChain)) {
        wrap(member->obj);
        break;
      }
      member = std::get_if<MemberExpr>(&member->obj->base());
    }
  }
}

void Fixer::visit_mut_cond_expr(CondExpr& c) {
  kuv_visit::visit_mut_with(*c.test, *this);
  fix_in(*c.cons, FixerContext::Free);
  kuv_visit::visit_mut_with(*c.alt, *this);
}

void Fixer::visit_mut_seq_expr(SeqExpr& s) {
  for (size_t i = 0; i < s.exprs.size(); ++i) {
    // Only the first element can open a statement, so it alone inherits the context.
    if (i == 0) {
      kuv_visit::visit_mut_with(*s.exprs[i], *this);
    } else {
      fix_in(*s.exprs[i], FixerContext::Free);
    }
  }
}

void Fixer::visit_mut_arrow_expr(ArrowExpr& a) {
  FixerContext old = ctx_;
  ctx_ = FixerContext::Default;
  kuv_visit::visit_mut_arrow_expr(*this, a);
  ctx_ = old;
  auto* body = std::get_if<Box<Expr>>(&a.body.base());
  if (body == nullptr) return;
  const Expr& e = **body;
  // `() => {}` would be a function with an empty block, so an object body needs the pair, and so
  // does a pattern assignment such as `() => ({ a } = b)`. A bare comma would end the arrow
  // function.
  bool needs = is_any(e, K::Object, K::Seq);
  if (const auto* as = std::get_if<AssignExpr>(&e.base())) {
    if (const auto* p = std::get_if<Box<Pat>>(&as->left.base()))
      needs = needs || ((*p)->kind() != Pat::Kind::Ident && (*p)->kind() != Pat::Kind::Expr);
  }
  if (needs) wrap(*body);
}

void Fixer::visit_mut_yield_expr(YieldExpr& y) {
  if (y.arg) fix_in(**y.arg, FixerContext::Forced);
}

void Fixer::visit_mut_await_expr(AwaitExpr& a) {
  fix_in(*a.arg, FixerContext::Forced);
  // `await` binds tighter than these, so `await (a + b)` without the pair would wait for `a`
  // alone.
  if (is_any(*a.arg, K::Bin, K::Assign, K::Cond)) wrap(a.arg);
}

void Fixer::visit_mut_tagged_tpl(TaggedTpl& t) {
  kuv_visit::visit_mut_tagged_tpl(*this, t);
  if (is_any(*t.tag, K::Fn, K::Unary, K::Bin, K::Assign, K::Cond, K::Seq, K::Arrow)) wrap(t.tag);
}

void Fixer::visit_mut_spread_element(SpreadElement& s) { fix_in(*s.expr, FixerContext::Forced); }

void Fixer::visit_mut_key_value_prop(KeyValueProp& p) {
  kuv_visit::visit_mut_key_value_prop(*this, p);
  if (is(*p.value, K::Seq)) wrap(p.value);
}

void Fixer::visit_mut_assign_pat_prop(AssignPatProp& p) {
  kuv_visit::visit_mut_with(p.key, *this);
  if (p.value) fix_in(**p.value, FixerContext::Forced);
}

void Fixer::visit_mut_assign_pat(AssignPat& p) {
  kuv_visit::visit_mut_assign_pat(*this, p);
  if (is(*p.right, K::Seq)) wrap(p.right);
}

void Fixer::visit_mut_class(Class& c) {
  FixerContext old = ctx_;
  ctx_ = FixerContext::Default;
  kuv_visit::visit_mut_class(*this, c);
  ctx_ = old;
  if (c.super_class &&
      is_any(**c.super_class, K::Unary, K::Bin, K::Assign, K::Cond, K::Seq, K::Yield, K::Await))
    wrap(*c.super_class);
  // An empty member is a stray `;` in the class body and declares nothing.
  std::erase_if(c.body, [](const ClassMember& m) { return m.kind() == ClassMember::Kind::Empty; });
}

void Fixer::visit_mut_export_default_expr(ExportDefaultExpr& e) {
  // After `export default`, a leading `function` or `class` is read as a declaration, so the
  // expression is visited as if it opened a statement and a function callee gets its parentheses.
  fix_in(*e.expr, FixerContext::Default);
  if (is_any(*e.expr, K::Arrow, K::Seq)) wrap(e.expr);
}

}  // namespace kuv_transforms_base::fixer
