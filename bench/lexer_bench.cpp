// Lexer throughput over a few MB of generated dialect source: tokens per
// second and bytes of source per second, with and without comment
// collection. The input mixes what real component files hold: imports,
// classes with typed members, templates, strings with escapes, numbers,
// comments, object literals and operators.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "kuv_ast/es_version.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_parser/lexer/lexer.hpp"

namespace {

using namespace kuv_parser;

std::string make_unit(int i) {
  std::string n = std::to_string(i);
  std::string s;
  s += "import { Component" + n + ", helper_" + n + " } from './module_" + n + "'\n";
  s += "/**\n * Documentation block for the class number " + n + ".\n */\n";
  s += "export class Widget" + n + " extends Base<Array<string>> {\n";
  s += "  private count: number = " + std::to_string(i * 7 % 1000) + "\n";
  s += "  readonly label: string = 'widget \\u00e9 " + n + "\\n'\n";
  s += "  static ratio = 0.5e-3 + 0x1F_FF + 1_000_000\n";
  s += "  constructor(public name: string, options: Map<string, number>) {\n";
  s += "    super(name) // call the base\n";
  s += "    this.count = options.get(\"count\") ?? 0\n";
  s += "  }\n";
  s += "  render(): string {\n";
  s += "    const items = [1, 2, 3].map((x: number): number => x * 2 + this.count)\n";
  s += "    if (items.length >= 3 && this.label !== '') {\n";
  s += "      return `<div class=\"w" + n + "\">${this.label}: ${items.join(', ')}</div>`\n";
  s += "    }\n";
  s += "    let total = 0\n";
  s += "    for (let k = 0; k < items.length; k++) { total += items[k] << 1 }\n";
  s += "    return { kind: 'result', value: total >>> 0, ok: !!total }.kind /* tail */\n";
  s += "  }\n";
  s += "}\n\n";
  return s;
}

const std::string& source() {
  static const std::string text = [] {
    std::string s;
    for (int i = 0; s.size() < (4u << 20); ++i) s += make_unit(i);
    return s;
  }();
  return text;
}

void lex_all(benchmark::State& state, bool comments) {
  const std::string& src = source();
  int64_t tokens = 0;
  for (auto _ : state) {
    kuv_common::CommentStore store;
    Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(), SourceInput(src, BytePosition(1)),
             comments ? &store : nullptr);
    int64_t n = 0;
    TokenAndSpan slot{Token(tok::Semi{}), false, SourceSpan()};
    while (lx.next_into(slot)) {
      benchmark::DoNotOptimize(slot.span);
      ++n;
    }
    tokens += n;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(src.size()));
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  kuv_bench::report_peak_memory(state);
}

void BM_LexTypeScriptLike(benchmark::State& state) { lex_all(state, false); }
void BM_LexTypeScriptLikeWithComments(benchmark::State& state) { lex_all(state, true); }

// Every file of the benchmark corpus (bench/corpus.js) through the lexer
// alone. Skipped when the corpus has not been built.
void BM_LexCorpus(benchmark::State& state) {
  const std::vector<std::string> texts = kuv_bench::read_bench_corpus();
  if (texts.empty()) {
    state.SkipWithError("the benchmark corpus is not built (node bench/corpus.js)");
    return;
  }
  int64_t bytes = 0;
  for (const std::string& text : texts) bytes += static_cast<int64_t>(text.size());
  int64_t tokens = 0;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      Lexer lx(Syntax::type_script(), kuv_ast::EsVersion::latest(),
               SourceInput(text, BytePosition(1)), nullptr);
      // The slot the parser's token buffer gives the lexer to write into.
      TokenAndSpan slot{Token(tok::Semi{}), false, SourceSpan()};
      while (lx.next_into(slot)) {
        benchmark::DoNotOptimize(slot.span);
        ++tokens;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LexCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexTypeScriptLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexTypeScriptLikeWithComments)->Unit(benchmark::kMillisecond);

}  // namespace
