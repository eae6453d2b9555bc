// Throughput of the whole parser on statement-heavy modules: several
// megabytes of generated TypeScript-like code (declarations, loops of every
// form, branches with long `else if` chains, switches, try blocks, labels)
// parsed through the module entry point. Reports MB/s of source text and peak
// memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "kuv_ast/ast.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"

namespace {

// One chunk of statements; `n` varies the names so the interner sees a
// realistic mix of repeated and new identifiers.
void append_chunk(std::string& out, size_t n) {
  const std::string k = std::to_string(n % 97);
  out += "let total" + k + " = 0, count" + k + " = items.length;\n";
  out += "const [first" + k + ", second" + k + "] = pairs;\n";
  out += "for (let i = 0; i < count" + k + "; i++) {\n";
  out += "  if (items[i] > limit) { total" + k + " += items[i]; }\n";
  out += "  else if (items[i] < 0) continue;\n";
  out += "  else if (items[i] === 0) break;\n";
  out += "  else total" + k + " -= 1;\n";
  out += "}\n";
  out += "for (const key in table) { if (!table[key]) delete table[key]; }\n";
  out += "for (const value of values) sum = sum + value * 2;\n";
  out += "while (queue.length > 0) { const next = queue.pop(); visit(next); }\n";
  out += "do { retries--; } while (retries > 0 && !done)\n";
  out += "switch (kind" + k + ") {\n";
  out += "  case 1: handleOne(); break;\n";
  out += "  case 2:\n  case 3: handleMany(kind" + k + "); break;\n";
  out += "  default: fallback();\n";
  out += "}\n";
  out += "try { risky" + k + "(); } catch (e) { report(e); } finally { cleanup(); }\n";
  out += "outer" + k + ": for (;;) { inner: while (x) { if (y) continue outer" + k +
         "; break inner; } break; }\n";
  out += "if (ready) { start(); } else { wait(); }\n";
  out += "result" + k + " = cond ? left.value : right.value;\n";
}

std::string make_input(size_t target_bytes) {
  std::string out;
  out.reserve(target_bytes + 2048);
  size_t n = 0;
  while (out.size() < target_bytes) append_chunk(out, n++);
  return out;
}

void BM_ParseStatements(benchmark::State& state) {
  const std::string text = make_input(static_cast<size_t>(state.range(0)) << 20);
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                   kuv_common::BytePosition(1));
  for (auto _ : state) {
    std::vector<kuv_parser::Error> errors;
    auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                                   kuv_ast::EsVersion::latest(), nullptr, errors);
    if (!module || !errors.empty()) {
      state.SkipWithError("the generated input did not parse cleanly");
      break;
    }
    benchmark::DoNotOptimize(module->body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  kuv_bench::report_peak_memory(state);
}

BENCHMARK(BM_ParseStatements)->Arg(4)->Unit(benchmark::kMillisecond);

// Parses one file as a module and drops the tree as a parse request does:
// built in regions of its own, given back whole. A function of its own, so
// that an instruction count can be taken of parse and drop together
// (callgrind --toggle-collect='*parse_and_drop*') beside the one of the parse
// alone (parse_file_as_module).
[[gnu::noinline]] bool parse_and_drop(const kuv_common::SourceFileEntry& file) {
  kuv_ast::TreeRegions regions;
  std::vector<kuv_parser::Error> errors;
  auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                                 kuv_ast::EsVersion::latest(), nullptr, errors);
  if (!module) return false;
  benchmark::DoNotOptimize(module->body.data());
  regions.abandon(std::move(*module));
  return true;
}

// The same with the tree released node by node, as a tree that outlives its
// parse is.
[[gnu::noinline]] bool parse_and_drop_by_visit(const kuv_common::SourceFileEntry& file) {
  std::vector<kuv_parser::Error> errors;
  auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                                 kuv_ast::EsVersion::latest(), nullptr, errors);
  if (!module) return false;
  benchmark::DoNotOptimize(module->body.data());
  return true;
}

// The benchmark corpus (bench/corpus.js), file by file, each as a module:
// the figure the parser's speed is judged by. Skipped when the corpus has
// not been built.
template <bool (*kParseAndDrop)(const kuv_common::SourceFileEntry&)>
void parse_corpus(benchmark::State& state) {
  const std::vector<std::string> texts = kuv_bench::read_bench_corpus();
  if (texts.empty()) {
    state.SkipWithError("the benchmark corpus is not built (node bench/corpus.js)");
    return;
  }
  std::vector<kuv_common::SourceFileEntry> files;
  files.reserve(texts.size());
  int64_t bytes = 0;
  for (const std::string& text : texts) {
    files.emplace_back(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                       kuv_common::BytePosition(1));
    bytes += static_cast<int64_t>(text.size());
  }
  for (auto _ : state) {
    for (const kuv_common::SourceFileEntry& file : files) {
      if (!kParseAndDrop(file)) {
        state.SkipWithError("a corpus file did not parse");
        return;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  kuv_bench::report_peak_memory(state);
}

void BM_ParseCorpus(benchmark::State& state) { parse_corpus<parse_and_drop>(state); }
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);
// The same on two and four threads of one process at once, each parsing the
// whole corpus: what requests in flight together can get from the parse
// itself. Nothing the parses share (the interned words, the node regions,
// the allocator) should keep it from growing with the threads.
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond)->Threads(2)->Threads(4)->UseRealTime();

void BM_ParseCorpusDropByVisit(benchmark::State& state) {
  parse_corpus<parse_and_drop_by_visit>(state);
}
BENCHMARK(BM_ParseCorpusDropByVisit)->Unit(benchmark::kMillisecond);

}  // namespace
