// Throughput of the tree's JSON writer: on a large generated module (classes
// with methods, functions with typed parameters, expressions with calls,
// members, literals and templates), and on the trees of the benchmark corpus
// (bench/corpus.js), file by file, cold and warm in the caches. Reports MB/s
// of JSON written.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.hpp"
#include "kuv_ast/ast.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"

namespace {

using namespace kuv_ast;
using kuv_common::BytePosition;
using kuv_common::InternedStr;
using kuv_common::SourceSpan;

// Times the JSON writer and the copying of module trees on two kinds of input. The synthetic tree
// is built bottom-up without a parser: expression fills the statements of method_body, big_module
// packs those bodies into classes, and the positions are plain arithmetic with no source text
// behind them. The corpus trees come from the parser, and write_corpus drives both the cold and
// the warm run. Building and parsing happen before the timed loops, and the output buffer is
// cleared before each write, since the byte counts are read from its size.
SourceSpan sp(uint32_t lo, uint32_t hi) { return SourceSpan(BytePosition(lo), BytePosition(hi)); }
// The span is one position wide whatever the length of the name, so spans built here must not be
// used to slice text.
Ident id(const char* name, uint32_t at) {
  return Ident{.span = sp(at, at + 1), .sym = InternedStr(name), .optional = false};
}
Box<Expr> ident(const char* name, uint32_t at) { return Box<Expr>(Expr(id(name, at))); }

// The type starts two positions into the annotation, leaving room for a colon and a space: at 6
// the annotation covers 6 to 14 and its keyword 8 to 14.
Box<TsTypeAnn> annotation(TsKeywordTypeKind kind, uint32_t at) {
  return Box<TsTypeAnn>(
      TsTypeAnn{.span = sp(at, at + 8),
                .type_ann = Box<TsType>(TsKeywordType{.span = sp(at + 2, at + 8), .kind = kind})});
}

// Takes up the 60 positions from at, and every inner span is an offset from it, so callers must
// space their calls at least that far apart to keep spans from overlapping. Inner nodes are
// finished first because each is moved into its parent.
Box<Expr> expression(uint32_t at) {
  // this.items.push(`item ${i}` + 1.5 * count, "text \"quoted\"")
  MemberExpr push{
      .span = sp(at, at + 15),
      .obj = Box<Expr>(Expr(MemberExpr{.span = sp(at, at + 10),
                                       .obj = Box<Expr>(Expr(ThisExpr{.span = sp(at, at + 4)})),
                                       .prop = MemberProp(id("items", at + 5))})),
      .prop = MemberProp(id("push", at + 11))};
  // A template holds one more text piece than it has expressions: here "item " before the single
  // expression and an empty piece after it, the last one marked as tail.
  Tpl tpl{.span = sp(at + 16, at + 28), .exprs = {}, .quasis = {}};
  tpl.exprs.push_back(ident("i", at + 24));
  tpl.quasis.push_back(TplElement{.span = sp(at + 17, at + 22),
                                  .tail = false,
                                  .cooked = NodeText("item "),
                                  .raw = NodeText("item ")});
  tpl.quasis.push_back(TplElement{
      .span = sp(at + 26, at + 27), .tail = true, .cooked = NodeText(""), .raw = NodeText("")});
  // The product is a node of its own that becomes the right operand of the sum, which is how the
  // tree expresses that multiplication binds tighter.
  Expr product(BinExpr{.span = sp(at + 31, at + 42),
                       .op = BinaryOp::Mul,
                       .left = Box<Expr>(Expr(Lit(Number{
                           .span = sp(at + 31, at + 34), .value = 1.5, .raw = NodeText("1.5")}))),
                       .right = ident("count", at + 37)});
  Expr sum(BinExpr{.span = sp(at + 16, at + 42),
                   .op = BinaryOp::Add,
                   .left = Box<Expr>(Expr(std::move(tpl))),
                   .right = Box<Expr>(std::move(product))});
  CallExpr call{.span = sp(at, at + 60),
                .callee = Callee(Box<Expr>(Expr(std::move(push)))),
                .args = {},
                .type_args = std::nullopt};
  call.args.push_back(ExprOrSpread{.spread = std::nullopt, .expr = Box<Expr>(std::move(sum))});
  // The value holds the bare quotes and raw the escaped source form, so the writer meets
  // characters that JSON must escape in both.
  call.args.push_back(
      ExprOrSpread{.spread = std::nullopt,
                   .expr = Box<Expr>(Expr(Lit(Str{.span = sp(at + 44, at + 59),
                                                  .value = InternedStr("text \"quoted\""),
                                                  .raw = NodeText("\"text \\\"quoted\\\"\"")})))});
  return Box<Expr>(Expr(std::move(call)));
}

// Each statement gets a slot of 100 positions. With 8 statements, those at index 2 and 5 become if
// statements and the other six plain calls.
Function method_body(uint32_t at, int statements) {
  Function fn;
  fn.span = sp(at, at + 100 * statements);
  Param p{
      .span = sp(at + 1, at + 12),
      .decorators = {},
      .pat = Pat(BindingIdent{.id = id("count", at + 1),
                              .type_ann = annotation(TsKeywordTypeKind::TsNumberKeyword, at + 6)})};
  fn.params.push_back(std::move(p));
  fn.return_type = annotation(TsKeywordTypeKind::TsVoidKeyword, at + 13);
  BlockStmt body{.span = sp(at + 20, at + 100 * statements), .stmts = {}};
  for (int i = 0; i < statements; ++i) {
    // The first slot starts 30 in, past the parameter and return type. For 8 statements the last
    // starts at 730 and ends at 792, inside the body's end at 800.
    const uint32_t s = at + 30 + 100 * static_cast<uint32_t>(i);
    if (i % 3 == 2) {
      IfStmt branch{
          .span = sp(s, s + 90),
          .test = Box<Expr>(
              Expr(BinExpr{.span = sp(s + 4, s + 12),
                           .op = BinaryOp::Gt,
                           .left = ident("count", s + 4),
                           .right = Box<Expr>(Expr(Lit(Number{
                               .span = sp(s + 12, s + 13), .value = 0, .raw = NodeText("0")})))})),
          .cons = Box<Stmt>(Stmt(ExprStmt{.span = sp(s + 15, s + 80), .expr = expression(s + 15)})),
          .alt = std::nullopt};
      body.stmts.push_back(Stmt(std::move(branch)));
    } else {
      body.stmts.push_back(Stmt(ExprStmt{.span = sp(s, s + 62), .expr = expression(s)}));
    }
  }
  fn.body = std::move(body);
  return fn;
}

// Each class holds 5 methods of 8 statements, so 200 classes give 1,000 methods, 8,000 statements
// and a final position of 1,000,000. Positions are 32-bit, which bounds the class count at roughly
// 858,000.
Module big_module(int classes) {
  Module m{.span = sp(0, 1), .body = {}, .package = std::nullopt};
  uint32_t at = 0;
  for (int c = 0; c < classes; ++c) {
    Class cls;
    // Must be set before the loop below moves at forward: five methods of 1,000 positions fill
    // exactly these 5,000.
    cls.span = sp(at, at + 5000);
    for (int k = 0; k < 5; ++k) {
      cls.body.push_back(ClassMember(ClassMethod{.span = sp(at, at + 1000),
                                                 .key = PropName(id("method", at)),
                                                 .function = Box<Function>(method_body(at, 8)),
                                                 .kind = MethodKind::Method,
                                                 .is_static = false,
                                                 .accessibility = Accessibility::Public,
                                                 .is_abstract = false,
                                                 .is_optional = false,
                                                 .is_override = false}));
      at += 1000;
    }
    m.body.push_back(ModuleItem(Stmt(Decl(ClassDecl{
        .ident = id("Component", at), .declare = false, .class_ = Box<Class>(std::move(cls))}))));
  }
  // The end is known only now; the span given at construction was a placeholder.
  m.span = sp(0, at);
  return m;
}

// The bytes of JSON written over all iterations, as a rate.
void report_json_written(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // kIsRate divides by the measured time, so the caller passes the total and not a per-iteration
  // figure: 250,000,000 bytes over 2 seconds show as 125.
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}

void BM_ModuleToJson(benchmark::State& state) {
  const Module module = big_module(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  // Declared outside the loop so that later iterations reuse the capacity the first one grew,
  // leaving little allocation in the figure.
  std::string out;
  for (auto _ : state) {
    out.clear();
    serialize(module, out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
  }
  report_json_written(state, bytes);
  // The size of the last write alone, which stands for one module because each iteration writes
  // the same tree.
  state.counters["json_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ModuleToJson)->Arg(200)->Unit(benchmark::kMillisecond);

// Every file of the benchmark corpus, parsed once; each iteration writes all
// their trees into one kept buffer, as the add-on's work thread does. With
// `warm`, each file is written right after a first untimed write of the same
// tree, so that the tree is in the caches as it is when a parse request
// writes the tree it has just built; otherwise the trees are read from
// memory, most having left the caches since. Skipped when the corpus has not
// been built.
void write_corpus(benchmark::State& state, bool warm) {
  const std::vector<std::string> texts = kuv_bench::read_bench_corpus();
  // The list is also empty when no cache folder can be worked out from the environment or the
  // corpus holds no .ts file.
  if (texts.empty()) {
    state.SkipWithError("the benchmark corpus is not built (node bench/corpus.js)");
    return;
  }
  std::vector<Module> modules;
  modules.reserve(texts.size());
  for (const std::string& text : texts) {
    // This entry is destroyed at the end of each pass while its module lives on in the vector, so
    // the trees must not borrow from it.
    kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                     kuv_common::BytePosition(1));
    std::vector<kuv_parser::Error> errors;
    auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                                   EsVersion::latest(), nullptr, errors);
    // Only a missing module ends the run; the collected errors are not consulted.
    if (!module) {
      state.SkipWithError("a corpus file did not parse");
      return;
    }
    modules.push_back(std::move(*module));
  }
  size_t bytes = 0;
  std::string out;
  for (auto _ : state) {
    for (const Module& module : modules) {
      if (warm) {
        // The untimed write adds nothing to bytes, so the rate sets timed bytes against timed
        // work.
        state.PauseTiming();
        out.clear();
        serialize(module, out);
        benchmark::DoNotOptimize(out.data());
        state.ResumeTiming();
      }
      out.clear();
      serialize(module, out);
      benchmark::DoNotOptimize(out.data());
      bytes += out.size();
    }
  }
  report_json_written(state, bytes);
}

void BM_CorpusToJson(benchmark::State& state) { write_corpus(state, false); }
BENCHMARK(BM_CorpusToJson)->Unit(benchmark::kMillisecond);

void BM_CorpusToJsonWarm(benchmark::State& state) { write_corpus(state, true); }
BENCHMARK(BM_CorpusToJsonWarm)->Unit(benchmark::kMillisecond);

void BM_ModuleCopy(benchmark::State& state) {
  const Module module = big_module(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The copy is destroyed at the end of each iteration, so the time covers freeing the tree as
    // well as copying it.
    Module copy = module;
    benchmark::DoNotOptimize(copy.body.data());
  }
}
BENCHMARK(BM_ModuleCopy)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, which runs the benchmarks registered by every file linked into the program, so no
// other linked file may define it again.
BENCHMARK_MAIN();
