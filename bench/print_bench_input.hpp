// The input of the printer benchmarks: a multi-megabyte generated dialect
// module (declarations, functions, classes, loops, branches, templates,
// object literals, comments) and its parse, timed for the ratio of one print
// to one parse that every printer benchmark reports.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"

namespace kuv_bench {

inline void append_chunk(std::string& out, size_t n) {
  const std::string k = std::to_string(n % 97);
  out += "// chunk " + k + "\n";
  out += "const limit" + k + ": number = 10;\n";
  out += "let total" + k + " = 0, name" + k + " = \"caf\u00e9 $" + k + "\";\n";
  out += "function sum" + k + "(items: number[], scale: number = 2): number {\n";
  out += "  let acc = 0;\n";
  out += "  for (const item of items) {\n";
  out += "    if (item > limit" + k + ") { acc += item * scale; }\n";
  out += "    else if (item < 0) continue;\n";
  out += "    else acc = acc - (item << 2 | 1);\n";
  out += "  }\n";
  out += "  return acc;\n";
  out += "}\n";
  out += "class Box" + k + " {\n";
  out += "  value: string = `v${total" + k + "} of ${name" + k + "}`;\n";
  out += "  constructor(public size: number) {}\n";
  out += "  grow(by: number): void { this.size = this.size + by; }\n";
  out += "}\n";
  out += "const point" + k + " = { x: 1, y: [1, 2, 3], label: 'p' + " + k + " };\n";
  out += "while (queue.length > 0) { const next = queue.pop(); visit(next, (a) => a + 1); }\n";
  out += "switch (kind" + k + ") {\n  case 1: handleOne(); break;\n  default: fallback();\n}\n";
  out += "try { risky" + k + "(); } catch (e) { report(e); } finally { cleanup(); }\n";
}

inline std::string make_input(size_t target_bytes) {
  std::string out;
  out.reserve(target_bytes + 4096);
  size_t n = 0;
  while (out.size() < target_bytes) append_chunk(out, n++);
  return out;
}

struct Input {
  std::shared_ptr<kuv_common::SourceRegistry> registry = kuv_common::SourceRegistry::create();
  kuv_common::SourceFile file;
  size_t bytes = 0;
};

inline Input load(size_t mib) {
  Input in;
  const std::string text = make_input(mib << 20);
  in.bytes = text.size();
  in.file = *in.registry->add_file(kuv_common::FileName::anon(), text);
  return in;
}

inline std::optional<kuv_ast::Module> parse(const Input& in, kuv_common::CommentStore* comments) {
  std::vector<kuv_parser::Error> errors;
  auto module = kuv_parser::parse_file_as_module(*in.file, kuv_parser::Syntax::type_script(),
                                                 kuv_ast::EsVersion::latest(), comments, errors);
  if (!module || !errors.empty()) return std::nullopt;
  return std::move(*module);
}

// Prints the module into `out` with the given comment store.
using PrintFn = std::function<kuv::Result<void>(
    const Input&, const kuv_ast::Module&, std::shared_ptr<kuv_common::CommentStore>, std::string&)>;

// Times `print` on a `state.range(0)` MiB input; reports MB/s of source and
// `print_vs_parse`, the time of one print divided by the time of one parse
// of the same input (below 1 means printing is the cheaper step).
inline void run_print_benchmark(benchmark::State& state, const PrintFn& print) {
  const Input in = load(static_cast<size_t>(state.range(0)));
  // Comments are taken out while printing, so every print gets a fresh
  // store from its own parse; the parses are timed for the ratio.
  double parse_seconds = 0;
  double print_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto comments = std::make_shared<kuv_common::CommentStore>();
    const auto t0 = std::chrono::steady_clock::now();
    auto module = parse(in, comments.get());
    parse_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!module) {
      state.SkipWithError("the generated input did not parse cleanly");
      break;
    }
    std::string out;
    out.reserve(in.bytes * 2);
    state.ResumeTiming();
    const auto t1 = std::chrono::steady_clock::now();
    auto printed = print(in, *module, comments, out);
    print_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    if (!printed) {
      state.SkipWithError(printed.error().render().c_str());
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(in.bytes));
  if (parse_seconds > 0) state.counters["print_vs_parse"] = print_seconds / parse_seconds;
  report_peak_memory(state);
}

}  // namespace kuv_bench
