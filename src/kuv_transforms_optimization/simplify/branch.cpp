/*
 * Walks statements depth first and replaces each by what is left of it once branches that cannot
 * run and results that nothing reads are gone. `visit_mut_stmt` drives this: children first, then
 * either an edit in place or a move through `rewrite_stmt`, which picks a rule by statement kind.
 * Block unwrapping, the `if` rule and the run-once loop send their result through `revisit`, so
 * that folds opened up by the new shape are taken as well. `labels_` hands the labels around a
 * statement down to it and must be empty for everything else. Rules that drop a branch or a loop
 * body leave a `var` declaration of its names behind.
 */
#include "kuv_transforms_optimization/simplify/branch.hpp"

#include <algorithm>
#include <utility>

#include "kuv_utils/collectors.hpp"
#include "kuv_utils/node_access.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_transforms_optimization {

using namespace kuv_ast;
using kuv_common::InternedStr;
using kuv_common::SourceSpan;
using kuv_utils::as;
using kuv_utils::as_mut;
using kuv_utils::ExprExt;

namespace branch_detail {

SourceSpan dummy_span() { return SourceSpan(); }

Stmt empty_stmt(SourceSpan span) { return Stmt(EmptyStmt{.span = span}); }

Stmt expr_stmt(SourceSpan span, Expr e) {
  return Stmt(ExprStmt{.span = span, .expr = Box<Expr>(std::move(e))});
}

Stmt block_stmt(SourceSpan span, std::vector<Stmt> stmts) {
  return Stmt(BlockStmt{.span = span, .stmts = std::move(stmts)});
}

Stmt var_stmt(std::vector<VarDeclarator> decls) {
  return Stmt(Decl(VarDecl{.span = dummy_span(),
                           .kind = VarDeclKind::Var,
                           .declare = false,
                           .decls = std::move(decls)}));
}

void hoisted_declarators(const Stmt& s, std::vector<VarDeclarator>& out) {
  for (Ident& id : kuv_utils::StmtExt(s).extract_var_ids()) {
    // Read before `id` is moved into the binding, so that the declarator carries the span of the
    // name it declares.
    SourceSpan span = id.span;
    out.push_back(VarDeclarator{.span = span,
                                .name = Pat(BindingIdent::from(std::move(id))),
                                .init = std::nullopt,
                                .definite = false});
  }
}

std::optional<Stmt> var_decl_of(const Stmt& s) {
  std::optional<VarDecl> decl = kuv_utils::StmtExt(s).extract_var_ids_as_var();
  if (!decl) return std::nullopt;
  return Stmt(Decl(std::move(*decl)));
}

bool is_terminator(const Stmt& s) {
  switch (s.kind()) {
    case Stmt::Kind::Return:
    case Stmt::Kind::Throw:
    case Stmt::Kind::Break:
    case Stmt::Kind::Continue:
      return true;
    default:
      return false;
  }
}

bool is_block_scoped_decl(const Stmt& s) {
  const auto* d = as<Decl>(s);
  if (d == nullptr) return false;
  switch (d->kind()) {
    case Decl::Kind::Class:
    case Decl::Kind::Fn:
      return true;
    case Decl::Kind::Var:
      // `var` belongs to the function and not to the block, so it can leave a block without a
      // change of scope; `let` and `const` cannot.
      return as<VarDecl>(*d)->kind != VarDeclKind::Var;
    default:
      return false;
  }
}

}  // namespace branch_detail

using namespace branch_detail;

Remover dead_branch_remover(kuv_common::HygieneMark unresolved_mark) {
  // Reading a name that nothing declares can throw a ReferenceError, so dropping such a read could
  // hide an error. That is why these reads count as effects here.
  return Remover(kuv_utils::ExprCtx{
      .unresolved_context = kuv_common::HygieneContext::empty().apply_mark(unresolved_mark),
      .unresolved_refs_pure = false});
}

void Remover::visit_mut_stmt(Stmt& s) {
  // The labels written directly around this statement; a labelled
  // statement hands them, with its own, to its body.
  std::vector<InternedStr> labels = std::move(labels_);
  // A moved-from vector has no guaranteed content, hence the explicit clear. It also stops labels
  // from reaching nested statements: in `a: { while (x) y(); }` the block receives `a`, the loop
  // inside receives nothing.
  labels_.clear();
  if (auto* l = as_mut<LabeledStmt>(s)) {
    // Labels pile up through directly nested labelled statements: for `a: b: while (x) y();` the
    // loop receives `a` and `b`.
    labels_ = labels;
    labels_.push_back(l->label.sym);
  }
  kuv_visit::visit_mut_stmt(*this, s);
  labels_.clear();
  // Declarations and expression statements, the most frequent kinds, are
  // rewritten where they stand: they are replaced only when nothing is left
  // of them.
  if (s.kind() == Stmt::Kind::Decl || s.kind() == Stmt::Kind::Expr) {
    rewrite_in_place(s);
    return;
  }
  // The other kinds `rewrite_stmt` hands back as they are: moving them out
  // and back would cost two moves of the statement and change nothing.
  if (!rewrites(s.kind())) return;
  Stmt taken = std::move(s);
  s = rewrite_stmt(std::move(taken), labels);
}

Stmt Remover::revisit(Stmt s, std::span<const InternedStr> labels) {
  // `visit_mut_stmt` takes these out of `labels_` at once, so they count for `s` alone. They must
  // be the labels at the place where `s` will stand; the default is none.
  labels_.assign(labels.begin(), labels.end());
  visit_mut_stmt(s);
  return s;
}

// The kinds `rewrite_stmt` has a case for; the two lists go together.
bool Remover::rewrites(Stmt::Kind kind) {
  switch (kind) {
    case Stmt::Kind::Block:
    case Stmt::Kind::If:
    case Stmt::Kind::Labeled:
    case Stmt::Kind::While:
    case Stmt::Kind::DoWhile:
    case Stmt::Kind::For:
    case Stmt::Kind::Try:
    case Stmt::Kind::Switch:
      return true;
    default:
      return false;
  }
}

void Remover::rewrite_in_place(Stmt& s) {
  if (auto* d = as_mut<Decl>(s)) {
    auto* v = as_mut<VarDecl>(*d);
    if (v == nullptr) return;
    // A declarator goes only when its pattern has no elements and its initializer passes the
    // literal check: `var {} = 1, b = 2` becomes `var b = 2`, while `var {} = f()` stays because
    // the call has to run.
    std::erase_if(v->decls, [](const VarDeclarator& decl) {
      bool empty_pattern = false;
      if (const auto* a = as<ArrayPat>(decl.name)) empty_pattern = a->elems.empty();
      if (const auto* o = as<ObjectPat>(decl.name)) empty_pattern = o->props.empty();
      return empty_pattern && kuv_utils::calc_literal_cost(decl.init);
    });
    if (v->decls.empty()) {
      // Copied first, because `v` points into `s` and the assignment destroys what it points to.
      const SourceSpan span = v->span;
      s = empty_stmt(span);
    }
    return;
  }
  if (auto* es = as_mut<ExprStmt>(s)) {
    // A string standing as a statement may be a directive such as `use strict`, so it is left
    // alone before `ignore_result` can judge it.
    if (const auto* lit = as<Lit>(*es->expr); lit && lit->kind() == Lit::Kind::Str) return;
    // Only the effects of the expression matter here: `1 + f();` becomes `f();`, and `1;` becomes
    // an empty statement.
    std::optional<Expr> kept = ignore_result(std::move(*es->expr), false, expr_ctx);
    if (!kept) {
      s = empty_stmt(dummy_span());
      return;
    }
    *es->expr = std::move(*kept);
  }
}

Stmt Remover::rewrite_stmt(Stmt s, std::span<const InternedStr> labels) {
  switch (s.kind()) {
    case Stmt::Kind::Block: {
      auto& b = *as_mut<BlockStmt>(s);
      if (b.stmts.empty()) return empty_stmt(b.span);
      // `{ while (a) b(); }` has depth 1 and loses its block; `{ while (a) if (b) c(); }` has
      // depth 2 and keeps it. A `let`, `const`, class or function stays in its block, since its
      // name would otherwise land in the surrounding scope.
      if (b.stmts.size() == 1 && !is_block_scoped_decl(b.stmts[0]) && stmt_depth(b.stmts[0]) <= 1) {
        Stmt only = std::move(b.stmts[0]);
        // The statement now stands where the block stood, directly under the block's labels, so it
        // gets them too.
        return revisit(std::move(only), labels);
      }
      return s;
    }
    case Stmt::Kind::If:
      return rewrite_if(std::move(*as_mut<IfStmt>(s)));
    case Stmt::Kind::Labeled: {
      auto& l = *as_mut<LabeledStmt>(s);
      if (kuv_utils::is_empty(*l.body)) return empty_stmt(l.span);
      // `a: break a;` jumps to its own end and does nothing else. A `break` to a different label
      // is a real jump and stays.
      if (const auto* b = as<BreakStmt>(*l.body); b && b->label && b->label->sym == l.label.sym) {
        return empty_stmt(l.span);
      }
      return s;
    }
    case Stmt::Kind::While: {
      auto& w = *as_mut<WhileStmt>(s);
      auto [purity, value] = ExprExt(*w.test).cast_to_bool(expr_ctx);
      if (value.is_unknown()) return s;
      if (value.get()) {
        // A pure test known to hold, such as `1`, is written as `true`. One with effects stays as
        // it is, because it runs again before every round.
        if (purity.is_pure()) {
          SourceSpan span = w.test->span();
          w.test = Box<Expr>(Expr(Lit(Bool{.span = span, .value = true})));
        }
        return s;
      }
      // The body never runs, but its `var` names must stay declared. A pure test disappears with
      // the loop; one with effects still has to run once, so the loop stays around the emptied
      // body.
      Stmt body = var_decl_of(*w.body).value_or(empty_stmt(w.span));
      if (purity.is_pure()) return body;
      *w.body = std::move(body);
      return s;
    }
    case Stmt::Kind::DoWhile:
      return rewrite_do_while(std::move(*as_mut<DoWhileStmt>(s)), labels);
    case Stmt::Kind::For: {
      auto& f = *as_mut<ForStmt>(s);
      if (!f.test) return s;
      // Looking for a literal is enough: `visit_mut_for_stmt` has already removed a pure test
      // known to be true and turned a pure false one into the literal `false`.
      const auto* lit = as<Lit>(**f.test);
      const Bool* b = lit ? as<Bool>(*lit) : nullptr;
      if (b == nullptr || b->value) return s;
      Stmt body = var_decl_of(*f.body).value_or(empty_stmt(f.span));
      // The initializer runs before the first test, so a loop that has one is kept with an emptied
      // body. Its update can never be reached and goes.
      if (!f.init) return body;
      f.update.reset();
      *f.body = std::move(body);
      return s;
    }
    case Stmt::Kind::Try:
      return rewrite_try(std::move(**as_mut<Box<TryStmt>>(s)));
    case Stmt::Kind::Switch:
      return rewrite_switch(std::move(*as_mut<SwitchStmt>(s)));
    default:  // the kinds `rewrites` leaves out, and those rewritten in place
      return s;
  }
}

Stmt Remover::rewrite_if(IfStmt s) {
  // `if (a) if (b) x; else y;` keeps its `else` on the inner `if` only as
  // long as the inner one stands in a block of its own.
  if (const auto* inner = as<IfStmt>(*s.cons); inner && inner->alt) {
    std::vector<Stmt> one;
    one.push_back(std::move(*s.cons));
    *s.cons = block_stmt(dummy_span(), std::move(one));
    return Stmt(std::move(s));
  }
  auto [purity, value] = ExprExt(*s.test).cast_to_bool(expr_ctx);
  if (value.is_known()) {
    std::vector<Stmt> stmts;
    if (!purity.is_pure()) {
      // The test ran before either branch, so its effects come first in the list: `if (f(), false)
      // x(); else y();` gives `f(); y();`.
      if (auto effect = ignore_result(std::move(*s.test), true, expr_ctx)) {
        stmts.push_back(expr_stmt(s.span, std::move(*effect)));
      }
    }
    if (value.get()) {
      if (s.alt) {
        if (auto v = var_decl_of(**s.alt)) stmts.push_back(std::move(*v));
      }
      stmts.push_back(std::move(*s.cons));
    } else {
      if (auto v = var_decl_of(*s.cons)) stmts.push_back(std::move(*v));
      if (s.alt) stmts.push_back(std::move(**s.alt));
    }
    if (stmts.empty()) return empty_stmt(s.span);
    changed = true;
    // The block keeps the pieces together as one statement; the second visit unwraps it when a
    // single simple statement is left.
    return revisit(block_stmt(s.span, std::move(stmts)));
  }
  // Removing an empty `else` first lets the next check also catch an `if` whose two branches are
  // both empty.
  if (s.alt && kuv_utils::is_empty(**s.alt)) s.alt.reset();
  if (!s.alt && s.cons->kind() == Stmt::Kind::Empty) {
    changed = true;
    SourceSpan span = s.span;
    if (auto effect = ignore_result(std::move(*s.test), true, expr_ctx)) {
      return expr_stmt(span, std::move(*effect));
    }
    return empty_stmt(span);
  }
  return Stmt(std::move(s));
}

Stmt Remover::rewrite_do_while(DoWhileStmt s, std::span<const InternedStr> labels) {
  Stmt loop(std::move(s));
  // The search takes the loop as a whole statement, which is why the parts were put back together
  // above. A stopper keeps the loop whatever its test says.
  if (loop_body_has_stopper(loop, labels)) return loop;
  auto& d = *as_mut<DoWhileStmt>(loop);
  auto [purity, value] = ExprExt(*d.test).cast_to_bool(expr_ctx);
  if (!purity.is_pure() || value.is_unknown()) return loop;
  if (value.get()) {
    // Both forms run the body before anything is tested and then repeat without end, so a test
    // known to be true needs no place in the loop.
    return Stmt(ForStmt{.span = d.span,
                        .init = std::nullopt,
                        .test = std::nullopt,
                        .update = std::nullopt,
                        .body = std::move(d.body)});
  }
  // The test is known to be false, so the body runs exactly once. Whatever remains of the test is
  // placed after it, in the order the loop had.
  Stmt body = revisit(prepare_loop_body_for_inlining(std::move(*d.body)));
  std::optional<Expr> rest = ignore_result(std::move(*d.test), true, expr_ctx);
  if (!rest) return body;
  std::vector<Stmt> stmts;
  stmts.push_back(std::move(body));
  stmts.push_back(expr_stmt(dummy_span(), std::move(*rest)));
  return block_stmt(d.span, std::move(stmts));
}

Stmt Remover::rewrite_try(TryStmt s) {
  // An empty `try` block cannot throw, so the handler never runs and only its `var` names are
  // kept. A finalizer runs in any case; it becomes the result, with those names at its front.
  if (s.block.stmts.empty()) {
    std::optional<Stmt> names;
    if (s.handler) names = var_decl_of(Stmt(std::move(s.handler->body)));
    if (s.finalizer) {
      if (names) kuv_utils::prepend_stmt(s.finalizer->stmts, std::move(*names));
      return Stmt(std::move(*s.finalizer));
    }
    if (names) return std::move(*names);
    return empty_stmt(s.span);
  }
  if (!s.handler && (!s.finalizer || s.finalizer->stmts.empty())) return Stmt(std::move(s.block));
  return Stmt(std::move(s));
}

uint32_t stmt_depth(const Stmt& s) {
  // An `else if` chain is walked in a loop: it may be as long as a file.
  uint32_t depth = 0;
  // For `while (a) if (b) c();` the walk counts the loop, then the `if`, and stops at the
  // expression statement: 2. A block ends the count whatever it holds, so `while (a) { ... }`
  // gives 1.
  const Stmt* cur = &s;
  while (true) {
    switch (cur->kind()) {
      case Stmt::Kind::Block:
      case Stmt::Kind::Labeled:
      case Stmt::Kind::Switch:
      case Stmt::Kind::Decl:
      case Stmt::Kind::Expr:
        return depth;
      case Stmt::Kind::If: {
        const auto& i = *as<IfStmt>(*cur);
        if (!i.alt) {
          ++depth;
          cur = i.cons.get();
          continue;
        }
        return depth + 1 + std::max(stmt_depth(*i.cons), stmt_depth(**i.alt));
      }
      case Stmt::Kind::With:
        cur = as<WithStmt>(*cur)->body.get();
        break;
      case Stmt::Kind::While:
        cur = as<WhileStmt>(*cur)->body.get();
        break;
      case Stmt::Kind::DoWhile:
        cur = as<DoWhileStmt>(*cur)->body.get();
        break;
      case Stmt::Kind::For:
        cur = as<ForStmt>(*cur)->body.get();
        break;
      case Stmt::Kind::ForIn:
        cur = as<ForInStmt>(*cur)->body.get();
        break;
      case Stmt::Kind::ForOf:
        cur = as<ForOfStmt>(*cur)->body.get();
        break;
      default:
        return depth + 1;
    }
    ++depth;
  }
}

Stmt prepare_loop_body_for_inlining(Stmt s) {
  // Read now, because the statement is emptied or moved away below.
  SourceSpan span = s.span();
  std::vector<Stmt> list;
  if (auto* b = as_mut<BlockStmt>(s)) {
    list = std::move(b->stmts);
  } else {
    list.push_back(std::move(s));
  }
  std::vector<Stmt> kept;
  kept.reserve(list.size());
  for (Stmt& st : list) {
    // These leave the function from a plain block just as they did from the loop, so they are
    // kept, and what follows them cannot run.
    if (st.kind() == Stmt::Kind::Return || st.kind() == Stmt::Kind::Throw) {
      kept.push_back(std::move(st));
      break;
    }
    const auto* br = as<BreakStmt>(st);
    const auto* co = as<ContinueStmt>(st);
    // In a body that runs once both jumps merely end it, and without the loop they would bind to
    // an outer construct or to none. `{ a(); break; b(); }` gives `{ a(); }`. Labelled jumps name
    // their target and stay.
    if ((br && !br->label) || (co && !co->label)) break;
    kept.push_back(std::move(st));
  }
  return block_stmt(span, std::move(kept));
}

}  // namespace kuv_transforms_optimization
