// Throughput of the expression grammar: one multi-megabyte, expression-heavy
// input (a long comma sequence mixing operators, calls, member and optional
// chains, `new`, templates, arrays and regular expressions) parsed as one
// expression with TypeScript syntax. Reports MB/s of source and peak memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.hpp"
#include "kuv_ast/ast.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"

namespace {

std::string make_input(size_t target_bytes) {
  static const char* const kPieces[] = {
      "a + b * c - d / e % f",
      "compute(x, y.z, ...rest)",
      "obj?.prop?.[key] ?? fallback",
      "ready ? left.value : right[index]",
      "new Thing(1, 'two', [3, 4, , 5])",
      "`text ${value} more ${other + 1}`",
      "first.second.third(w)[0].fourth",
      "!flag && n >= 10 || m < 2",
      "/ab+c/gi",
      "i++ + --j",
      "base ** 2 ** exp",
      "count += step << 2",
      "typeof item === 'string' ? item : void 0",
      "list.filter(x => x > 0).map(y => y * 2)",
  };
  std::string out;
  out.reserve(target_bytes + 256);
  size_t i = 0;
  while (out.size() < target_bytes) {
    if (!out.empty()) out += ",\n";
    out += kPieces[i % (sizeof(kPieces) / sizeof(kPieces[0]))];
    ++i;
  }
  return out;
}

// Parses `text` as one expression per iteration. `must_parse`: a failure
// ends the run as an error; otherwise a failing parse (one that meets the
// nesting limit) is what is timed.
void parse_expr_text(benchmark::State& state, const std::string& text, bool must_parse) {
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                   kuv_common::BytePosition(1));
  for (auto _ : state) {
    std::vector<kuv_parser::Error> recorded;
    auto result = kuv_parser::parse_file_as_expr(file, kuv_parser::Syntax::type_script(),
                                                 kuv_ast::EsVersion::latest(), nullptr, recorded);
    if (must_parse && !result) {
      state.SkipWithError(result.error().msg().str().c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BM_ParseExpr(benchmark::State& state) {
  parse_expr_text(state, make_input(static_cast<size_t>(state.range(0)) << 20), true);
  kuv_bench::report_peak_memory(state);
}

BENCHMARK(BM_ParseExpr)->Arg(4)->Unit(benchmark::kMillisecond);

// `a < a < ... b` against `a + a + ... b` of the same length (the argument,
// in KiB): every `<` may open a type-argument list, read by an attempt. The
// ratio of the two times is what the attempts cost.
std::string chain_of(std::string_view piece, size_t bytes) {
  std::string out;
  while (out.size() + piece.size() + 1 < bytes) out += piece;
  return out + "b";
}

void parse_chain(benchmark::State& state, std::string_view piece) {
  parse_expr_text(state, chain_of(piece, static_cast<size_t>(state.range(0)) << 10), false);
}

void BM_ParseComparisonChain(benchmark::State& state) { parse_chain(state, "a < "); }
void BM_ParseOperatorChain(benchmark::State& state) { parse_chain(state, "a + "); }

BENCHMARK(BM_ParseComparisonChain)->Arg(2)->Arg(4)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOperatorChain)->Arg(2)->Arg(4)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace
