// Throughput of the tree's JSON writer on a large generated module: classes
// with methods, functions with typed parameters, expressions with calls,
// members, literals and templates. Reports MB/s of JSON written.
#include <benchmark/benchmark.h>

#include <string>

#include "kuv_ast/ast.hpp"

namespace {

using namespace kuv_ast;
using kuv_common::BytePosition;
using kuv_common::InternedStr;
using kuv_common::SharedStr;
using kuv_common::SourceSpan;

SourceSpan sp(uint32_t lo, uint32_t hi) { return SourceSpan(BytePosition(lo), BytePosition(hi)); }
Ident id(const char* name, uint32_t at) { return Ident{sp(at, at + 1), InternedStr(name), false}; }
Box<Expr> ident(const char* name, uint32_t at) { return Box<Expr>(Expr(id(name, at))); }

Box<TsTypeAnn> annotation(TsKeywordTypeKind kind, uint32_t at) {
  return Box<TsTypeAnn>(
      TsTypeAnn{sp(at, at + 8), Box<TsType>(TsKeywordType{sp(at + 2, at + 8), kind})});
}

Box<Expr> expression(uint32_t at) {
  // this.items.push(`item ${i}` + 1.5 * count, "text \"quoted\"")
  MemberExpr push{
      sp(at, at + 15),
      Box<Expr>(Expr(MemberExpr{sp(at, at + 10), Box<Expr>(Expr(ThisExpr{sp(at, at + 4)})),
                                MemberProp(id("items", at + 5))})),
      MemberProp(id("push", at + 11))};
  Tpl tpl{sp(at + 16, at + 28), {}, {}};
  tpl.exprs.push_back(ident("i", at + 24));
  tpl.quasis.push_back(
      TplElement{sp(at + 17, at + 22), false, SharedStr("item "), SharedStr("item ")});
  tpl.quasis.push_back(TplElement{sp(at + 26, at + 27), true, SharedStr(""), SharedStr("")});
  Expr product(BinExpr{sp(at + 31, at + 42), BinaryOp::Mul,
                       Box<Expr>(Expr(Lit(Number{sp(at + 31, at + 34), 1.5, SharedStr("1.5")}))),
                       ident("count", at + 37)});
  Expr sum(BinExpr{sp(at + 16, at + 42), BinaryOp::Add, Box<Expr>(Expr(std::move(tpl))),
                   Box<Expr>(std::move(product))});
  CallExpr call{sp(at, at + 60), Callee(Box<Expr>(Expr(std::move(push)))), {}, std::nullopt};
  call.args.push_back(ExprOrSpread{std::nullopt, Box<Expr>(std::move(sum))});
  call.args.push_back(ExprOrSpread{
      std::nullopt, Box<Expr>(Expr(Lit(Str{sp(at + 44, at + 59), InternedStr("text \"quoted\""),
                                           SharedStr("\"text \\\"quoted\\\"\"")})))});
  return Box<Expr>(Expr(std::move(call)));
}

Function method_body(uint32_t at, int statements) {
  Function fn;
  fn.span = sp(at, at + 100 * statements);
  Param p{sp(at + 1, at + 12),
          {},
          Pat(BindingIdent{id("count", at + 1),
                           annotation(TsKeywordTypeKind::TsNumberKeyword, at + 6)})};
  fn.params.push_back(std::move(p));
  fn.return_type = annotation(TsKeywordTypeKind::TsVoidKeyword, at + 13);
  BlockStmt body{sp(at + 20, at + 100 * statements), {}};
  for (int i = 0; i < statements; ++i) {
    const uint32_t s = at + 30 + 100 * static_cast<uint32_t>(i);
    if (i % 3 == 2) {
      IfStmt branch{
          sp(s, s + 90),
          Box<Expr>(
              Expr(BinExpr{sp(s + 4, s + 12), BinaryOp::Gt, ident("count", s + 4),
                           Box<Expr>(Expr(Lit(Number{sp(s + 12, s + 13), 0, SharedStr("0")})))})),
          Box<Stmt>(Stmt(ExprStmt{sp(s + 15, s + 80), expression(s + 15)})), std::nullopt};
      body.stmts.push_back(Stmt(std::move(branch)));
    } else {
      body.stmts.push_back(Stmt(ExprStmt{sp(s, s + 62), expression(s)}));
    }
  }
  fn.body = std::move(body);
  return fn;
}

Module big_module(int classes) {
  Module m{sp(0, 1), {}, std::nullopt};
  uint32_t at = 0;
  for (int c = 0; c < classes; ++c) {
    Class cls;
    cls.span = sp(at, at + 5000);
    for (int k = 0; k < 5; ++k) {
      cls.body.push_back(ClassMember(ClassMethod{
          sp(at, at + 1000), PropName(id("method", at)), Box<Function>(method_body(at, 8)),
          MethodKind::Method, false, Accessibility::Public, false, false, false}));
      at += 1000;
    }
    m.body.push_back(
        ModuleItem(Stmt(Decl(ClassDecl{id("Component", at), false, Box<Class>(std::move(cls))}))));
  }
  m.span = sp(0, at);
  return m;
}

void BM_ModuleToJson(benchmark::State& state) {
  const Module module = big_module(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  std::string out;
  for (auto _ : state) {
    out.clear();
    serialize(module, out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["json_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ModuleToJson)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ModuleCopy(benchmark::State& state) {
  const Module module = big_module(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Module copy = module;
    benchmark::DoNotOptimize(copy.body.data());
  }
}
BENCHMARK(BM_ModuleCopy)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
