// Walk throughput of the generated visitor interfaces against a hand-written
// recursive traversal of the same tree. Each counts identifiers, expressions
// and statements; the counters report nodes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "kuv_ast/ast.hpp"
#include "kuv_visit/visit.hpp"

namespace {

using namespace kuv_ast;
using kuv_common::BytePosition;
using kuv_common::InternedStr;
using kuv_common::SourceSpan;

// Builds a synthetic module from plain integers, without randomness, so every run walks the same
// tree. An expression's or statement's index picks its shape by remainder, and each node takes its
// position from the shared counter as it is made. Hand below handles just the shapes produced
// here, so a new shape here needs a matching case there.
class Gen {
 public:
  // The counter goes up before it is used, so the first span is 1 to 2 and position 0 is never
  // handed out. Spans are one byte wide and do not enclose those of child nodes.
  SourceSpan sp() {
    ++pos_;
    return SourceSpan(BytePosition(pos_), BytePosition(pos_ + 1));
  }
  // Sixteen names are reused in turn: index 21 gives names_[5], "f". The index must not be
  // negative, since % would then give a negative subscript.
  Ident ident(int i) { return Ident{.span = sp(), .sym = names_[i % 16], .optional = false}; }
  Expr id(int i) { return Expr(ident(i)); }
  Expr num(double v) { return Expr(Lit(Number{.span = sp(), .value = v, .raw = std::nullopt})); }
  // A balanced expression of the given depth mixing binary operators,
  // calls and member accesses.
  Expr expr(int depth, int seed) {
    // Leaves are numbers when the seed divides by 3 and identifiers otherwise, so expr(0, 6) is
    // the number 6 and expr(0, 10) the identifier "k".
    if (depth == 0) return seed % 3 == 0 ? num(seed) : id(seed);
    switch (seed % 3) {
      // The child seeds steer the shapes below. From a seed divisible by 3, the left seed leaves
      // remainder 1 and starts a chain of calls, while the right one leaves 2 and gives a member
      // access: seed 6 passes on 43 and 32.
      case 0:
        return Expr(BinExpr{.span = sp(),
                            .op = BinaryOp::Add,
                            .left = Box<Expr>(expr(depth - 1, seed * 7 + 1)),
                            .right = Box<Expr>(expr(depth - 1, seed * 5 + 2))});
      // Only the first argument goes deeper; the callee and the second argument are plain
      // identifiers. Adding 3 keeps the remainder at 1, so calls nest down to the leaf: expr(1, 1)
      // calls "c" with "e" and "b".
      case 1: {
        std::vector<ExprOrSpread> args;
        args.push_back(
            ExprOrSpread{.spread = std::nullopt, .expr = Box<Expr>(expr(depth - 1, seed + 3))});
        args.push_back(ExprOrSpread{.spread = std::nullopt, .expr = Box<Expr>(id(seed))});
        return Expr(CallExpr{.span = sp(),
                             .callee = Callee(Box<Expr>(id(seed + 1))),
                             .args = std::move(args),
                             .type_args = std::nullopt});
      }
      // Remainder 2 plus 4 is divisible by 3 again, so the object of a member access is a binary
      // expression or, at depth 0, a number.
      default:
        return Expr(MemberExpr{.span = sp(),
                               .obj = Box<Expr>(expr(depth - 1, seed + 4)),
                               .prop = MemberProp(ident(seed + 2))});
    }
  }
  // Four statement shapes alternate with the index, and their expression depths differ: 4 for an
  // expression statement, 3 for a declaration or return, 2 for both parts of an if.
  Stmt stmt(int i) {
    switch (i % 4) {
      case 0:
        return Stmt(ExprStmt{.span = sp(), .expr = Box<Expr>(expr(4, i))});
      case 1: {
        std::vector<VarDeclarator> decls;
        decls.push_back(
            VarDeclarator{.span = sp(),
                          .name = Pat(BindingIdent{.id = ident(i), .type_ann = std::nullopt}),
                          .init = Box<Expr>(expr(3, i)),
                          .definite = false});
        return Stmt(Decl(Box<VarDecl>(VarDecl{.span = sp(),
                                              .kind = VarDeclKind::Const,
                                              .declare = false,
                                              .decls = std::move(decls)})));
      }
      // The if has no else branch, and its block holds one return, so this shape adds three
      // statements to the count: the if, the block and the return.
      case 2: {
        std::vector<Stmt> inner;
        inner.push_back(Stmt(ReturnStmt{.span = sp(), .arg = Box<Expr>(expr(2, i + 1))}));
        return Stmt(
            IfStmt{.span = sp(),
                   .test = Box<Expr>(expr(2, i)),
                   .cons = Box<Stmt>(Stmt(BlockStmt{.span = sp(), .stmts = std::move(inner)})),
                   .alt = std::nullopt});
      }
      default:
        return Stmt(ReturnStmt{.span = sp(), .arg = Box<Expr>(expr(3, i))});
    }
  }
  Module module(int functions, int stmts_per_function) {
    std::vector<ModuleItem> items;
    for (int f = 0; f < functions; ++f) {
      std::vector<Stmt> body;
      // Indexes run on within a function, so 24 statements give each of the four shapes six times,
      // whatever f is. The factor 31 starts each function at a different seed.
      for (int s = 0; s < stmts_per_function; ++s) body.push_back(stmt(f * 31 + s));
      std::vector<Param> params;
      params.push_back(Param{.span = sp(),
                             .decorators = {},
                             .pat = Pat(BindingIdent{.id = ident(f), .type_ann = std::nullopt})});
      Function fn{.params = std::move(params),
                  .decorators = {},
                  .span = sp(),
                  .body = BlockStmt{.span = sp(), .stmts = std::move(body)},
                  .is_generator = false,
                  .is_async = false,
                  .type_params = std::nullopt,
                  .return_type = std::nullopt};
      items.push_back(ModuleItem(Stmt(Decl(FnDecl{
          .ident = ident(f + 5), .declare = false, .function = Box<Function>(std::move(fn))}))));
    }
    return Module{.span = sp(), .body = std::move(items), .package = std::nullopt};
  }

 private:
  uint32_t pos_ = 0;
  InternedStr names_[16] = {"a", "b", "c", "d", "e", "f", "g", "h",
                            "i", "j", "k", "l", "m", "n", "o", "p"};
};

// The counting visitors.
struct Count : kuv_visit::Visit<Count> {
  // An identifier used as an expression adds two, one for the Expr and one for the Ident inside
  // it; a property or parameter name adds one. The call expr(1, 1) thus counts 7: itself and three
  // identifier expressions.
  size_t nodes = 0;
  void visit_expr(const Expr& e) {
    ++nodes;
    // The default walk goes on to the children; without this call the count would stop at the
    // outermost expression.
    kuv_visit::visit_expr(*this, e);
  }
  void visit_stmt(const Stmt& s) {
    ++nodes;
    kuv_visit::visit_stmt(*this, s);
  }
  void visit_ident(const Ident&) { ++nodes; }
};
// The same count through the mutable interface; it changes no node, so one tree serves all
// iterations.
struct CountMut : kuv_visit::VisitMut<CountMut> {
  size_t nodes = 0;
  void visit_mut_expr(Expr& e) {
    ++nodes;
    kuv_visit::visit_mut_expr(*this, e);
  }
  void visit_mut_stmt(Stmt& s) {
    ++nodes;
    kuv_visit::visit_mut_stmt(*this, s);
  }
  void visit_mut_ident(Ident&) { ++nodes; }
};
// Overrides identifiers alone, so its total is smaller than that of Count and cannot stand in for
// it.
struct CountFold : kuv_visit::Fold<CountFold> {
  size_t nodes = 0;
  Ident fold_ident(Ident i) {
    ++nodes;
    return i;
  }
};

// The hand-written traversal, for exactly the node kinds the generator
// above produces.
struct Hand {
  // Has to add up exactly as Count does, since tree() compares the two totals.
  size_t nodes = 0;
  void ident(const Ident&) { ++nodes; }
  void pat(const Pat& p) {
    if (const auto* b = std::get_if<BindingIdent>(&p.base())) ident(b->id);
  }
  void expr(const Expr& e) {
    ++nodes;
    switch (e.kind()) {
      case Expr::Kind::Ident:
        ident(std::get<Ident>(e.base()));
        break;
      case Expr::Kind::Bin: {
        const BinExpr& b = std::get<BinExpr>(e.base());
        expr(*b.left);
        expr(*b.right);
        break;
      }
      case Expr::Kind::Call: {
        const CallExpr& c = std::get<CallExpr>(e.base());
        // A callee that is not an expression is passed over without being counted.
        if (const auto* callee = std::get_if<Box<Expr>>(&c.callee.base())) expr(**callee);
        for (const ExprOrSpread& a : c.args) expr(*a.expr);
        break;
      }
      case Expr::Kind::Member: {
        const MemberExpr& m = std::get<MemberExpr>(e.base());
        expr(*m.obj);
        if (const auto* p = std::get_if<Ident>(&m.prop.base())) ident(*p);
        break;
      }
      default:
        break;
    }
  }
  void stmt(const Stmt& s) {
    ++nodes;
    switch (s.kind()) {
      case Stmt::Kind::Expr:
        expr(*std::get<ExprStmt>(s.base()).expr);
        break;
      case Stmt::Kind::Return: {
        const ReturnStmt& r = std::get<ReturnStmt>(s.base());
        if (r.arg) expr(**r.arg);
        break;
      }
      case Stmt::Kind::If: {
        const IfStmt& i = std::get<IfStmt>(s.base());
        expr(*i.test);
        stmt(*i.cons);
        if (i.alt) stmt(**i.alt);
        break;
      }
      // The block itself was counted above as a statement. A function's body is a BlockStmt held
      // directly by the function, so the Decl case goes straight to its statements and counts no
      // block.
      case Stmt::Kind::Block:
        for (const Stmt& c : std::get<BlockStmt>(s.base()).stmts) stmt(c);
        break;
      case Stmt::Kind::Decl: {
        const Decl& d = std::get<Decl>(s.base());
        if (const auto* v = std::get_if<Box<VarDecl>>(&d.base())) {
          for (const VarDeclarator& vd : (*v)->decls) {
            pat(vd.name);
            if (vd.init) expr(**vd.init);
          }
        } else if (const auto* f = std::get_if<FnDecl>(&d.base())) {
          ident(f->ident);
          for (const Param& p : f->function->params) pat(p.pat);
          if (f->function->body)
            for (const Stmt& c : f->function->body->stmts) stmt(c);
        }
        break;
      }
      default:
        break;
    }
  }
  void module(const Module& m) {
    for (const ModuleItem& item : m.body)
      if (const auto* s = std::get_if<Stmt>(&item.base())) stmt(*s);
  }
};

const Module& tree() {
  // Built on first use and then shared by all the benchmarks. Each asks for it before its timed
  // loop, so neither building nor checking it enters a measurement.
  static const Module m = [] {
    Gen g;
    Module built = g.module(2000, 24);
    Count c;
    kuv_visit::visit_with(built, c);
    Hand h;
    h.module(built);
    // The rates compare only if both walks reach the same nodes, so a difference ends the program
    // before any rate is reported.
    if (c.nodes != h.nodes) {
      std::fprintf(stderr, "visitor counted %zu nodes, hand-written traversal %zu\n", c.nodes,
                   h.nodes);
      std::abort();
    }
    // A copy lays the nodes out in walk order, as the in-place and by-value
    // benchmarks see them after their own copies; the built tree has its
    // nodes scattered among the builder's temporaries, which would make the
    // read-only walks measure cache misses rather than the walk.
    return Module(built);
  }();
  return m;
}

void report(benchmark::State& state, size_t nodes) {
  state.counters["nodes"] = static_cast<double>(nodes);
  // The library multiplies the value by the iterations and divides by the time, so pass the nodes
  // of one walk, not a sum: 1000 nodes over 50 iterations in 2 s give 25,000 per second.
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_VisitCounting(benchmark::State& state) {
  const Module& m = tree();
  size_t nodes = 0;
  for (auto _ : state) {
    Count c;
    kuv_visit::visit_with(m, c);
    nodes = c.nodes;
    // Keeps the compiler from dropping a walk whose result is otherwise unused.
    benchmark::DoNotOptimize(nodes);
  }
  report(state, nodes);
}
BENCHMARK(BM_VisitCounting);

void BM_HandWrittenCounting(benchmark::State& state) {
  const Module& m = tree();
  size_t nodes = 0;
  for (auto _ : state) {
    Hand h;
    h.module(m);
    nodes = h.nodes;
    benchmark::DoNotOptimize(nodes);
  }
  report(state, nodes);
}
BENCHMARK(BM_HandWrittenCounting);

void BM_VisitMutCounting(benchmark::State& state) {
  // The shared tree is const, so the mutable walk needs its own copy, made outside the timed loop.
  Module m = tree();
  size_t nodes = 0;
  for (auto _ : state) {
    CountMut c;
    kuv_visit::visit_mut_with(m, c);
    nodes = c.nodes;
    benchmark::DoNotOptimize(nodes);
  }
  report(state, nodes);
}
BENCHMARK(BM_VisitMutCounting);

// Identity fold that counts identifiers: every level keeps the default, so
// the walk runs in place.
void BM_FoldIdentity(benchmark::State& state) {
  Module m = tree();
  size_t idents = 0;
  for (auto _ : state) {
    CountFold f;
    // The fold consumes the module, and assigning the result back gives the next iteration a whole
    // tree to move in.
    m = kuv_visit::fold_with(std::move(m), f);
    idents = f.nodes;
    benchmark::DoNotOptimize(idents);
  }
  // CountFold saw identifiers only, so the full node count is taken here, after the timing, to
  // make the rate comparable with the other benchmarks.
  Count c;
  kuv_visit::visit_with(m, c);
  report(state, c.nodes);
}
BENCHMARK(BM_FoldIdentity);

}  // namespace

BENCHMARK_MAIN();
