// Throughput of the scope resolver beside the parse of the same input:
// about 2 MB of generated module code with nested functions, blocks, loops,
// classes, catch clauses and arrows whose names shadow each other. Both
// report MB/s of source text; the resolver's figure covers the resolve alone
// (each iteration resolves a freshly parsed tree, parsed outside the timing).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "kuv_ast/ast.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_transforms_base/hygiene.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"

namespace {

void append_chunk(std::string& out, size_t n) {
  const std::string k = std::to_string(n % 97);
  out += "let total" + k + " = 0, count" + k + " = items.length;\n";
  out += "function process" + k + "(items: number[], limit: number): number {\n";
  out += "  let total = 0;\n";
  out += "  for (let i = 0; i < items.length; i++) {\n";
  out += "    const item = items[i];\n";
  out += "    if (item > limit) { let total = item * 2; sum(total); } else { total += item; }\n";
  out += "  }\n";
  out += "  for (const key in table) { if (!table[key]) delete table[key]; }\n";
  out += "  try { risky(total); } catch (e) { report(e, total" + k + "); }\n";
  out += "  const map = (x: number) => x + total + count" + k + ";\n";
  out += "  switch (limit) { case 1: helper(); break; default: fallback(limit); }\n";
  out += "  return map(total);\n";
  out += "}\n";
  out += "function helper(): void { var local = total" + k + "; { var local = 2; } }\n";
  out += "class Box" + k + " {\n";
  out += "  value: number = 0;\n";
  out += "  get(scale: number): number { const value = this.value * scale; return value; }\n";
  out += "  static { let count = 1; count++; }\n";
  out += "}\n";
  out += "const obj" + k + " = { total" + k + ", count: count" + k + ", [key]: process" + k +
         "(values, 3) };\n";
}

std::string make_input(size_t target_bytes) {
  std::string out;
  out.reserve(target_bytes + 2048);
  size_t n = 0;
  while (out.size() < target_bytes) append_chunk(out, n++);
  return out;
}

std::optional<kuv_ast::Module> parse(const kuv_common::SourceFileEntry& file) {
  std::vector<kuv_parser::Error> errors;
  auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                                 kuv_ast::EsVersion::latest(), nullptr, errors);
  if (!module || !errors.empty()) return std::nullopt;
  return std::move(*module);
}

void BM_ParseForResolve(benchmark::State& state) {
  const std::string text = make_input(static_cast<size_t>(state.range(0)) << 20);
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                   kuv_common::BytePosition(1));
  for (auto _ : state) {
    auto module = parse(file);
    if (!module) {
      state.SkipWithError("the generated input did not parse cleanly");
      break;
    }
    benchmark::DoNotOptimize(module->body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

// Times `pass(module)` over a freshly parsed module on each iteration: the
// parse, what `prepare` does first and the tree's release are not the pass's
// cost.
template <class Prepare, class Pass>
void time_over_parsed(benchmark::State& state, Prepare prepare, Pass pass) {
  const std::string text = make_input(static_cast<size_t>(state.range(0)) << 20);
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                   kuv_common::BytePosition(1));
  kuv_common::HygieneGlobals globals;
  kuv_common::HygieneScope guard(globals);
  for (auto _ : state) {
    state.PauseTiming();
    auto module = parse(file);
    if (!module) {
      state.SkipWithError("the generated input did not parse cleanly");
      break;
    }
    prepare(*module);
    state.ResumeTiming();
    pass(*module);
    benchmark::DoNotOptimize(module->body.data());
    state.PauseTiming();
    module.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  kuv_bench::report_peak_memory(state);
}

void resolve(kuv_ast::Module& module) {
  kuv_transforms_base::resolver::resolver(kuv_common::HygieneMark::fresh(),
                                          kuv_common::HygieneMark::fresh(), false)
      .visit_mut_module(module);
}

void BM_Resolve(benchmark::State& state) {
  time_over_parsed(state, [](kuv_ast::Module&) {}, resolve);
}

// The renaming a bundle ends with, over the resolved module: what it costs
// beside the parse and the resolver of the same input.
void BM_Hygiene(benchmark::State& state) {
  time_over_parsed(state, resolve, [](kuv_ast::Module& module) {
    kuv_transforms_base::hygiene::hygiene().visit_mut_module(module);
  });
}

BENCHMARK(BM_ParseForResolve)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resolve)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hygiene)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
