// Cost of the dialect passes that the Kotlin chain runs on every module
// (exports, component imports, imports, item order, type aliases, type
// names, enums, compound assignments, nullable types), taken from the chain
// by name as a bundle's plugin module runs them, against parsing: a
// multi-megabyte generated module with the forms these passes rewrite.
// Reports MB/s of source text and `passes_vs_parse`: the time of one run of
// the passes divided by the time of one parse of the same input.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_kotlin_transforms/kotlin_transforms.hpp"
#include "kuv_parser/parse.hpp"

namespace {

using kuv_kotlin_transforms::KotlinTransformOptions;

std::string make_input(size_t target_bytes) {
  std::string out;
  out.reserve(target_bytes + 4096);
  for (size_t n = 0; out.size() < target_bytes; ++n) {
    const std::string k = std::to_string(n);
    out += "import { helper" + k + " } from 'io.brenlo.kuv.helpers';\n";
    out += "export type Options" + k +
           " = { name: string; tags: Array<string>; next: string | null; done: (r: number) => "
           "void; format(v: number): string | null };\n";
    out += "enum Level" + k + " { Low, Mid, High }\n";
    out += "let flags" + k + ": number | null = 0;\n";
    out += "export function step" + k +
           "(items: Array<number>, mask: number): number {\n"
           "  let acc = 0;\n"
           "  for (const item of items) {\n"
           "    acc |= item & mask;\n"
           "    table[index(item)] ^= acc;\n"
           "    if (acc > 100) { acc >>= 1; } else { acc += item; }\n"
           "  }\n"
           "  return acc;\n"
           "}\n";
    out += "class Holder" + k +
           " { value: string | null = null; grow(by: number): void { this.size <<= by; } }\n";
  }
  return out;
}

struct Input {
  std::shared_ptr<kuv_common::SourceRegistry> registry = kuv_common::SourceRegistry::create();
  kuv_common::SourceFile file;
  size_t bytes = 0;
};

std::optional<kuv_ast::Module> parse(const Input& in) {
  std::vector<kuv_parser::Error> errors;
  auto module = kuv_parser::parse_file_as_module(*in.file, kuv_parser::Syntax::type_script(),
                                                 kuv_ast::EsVersion::latest(), nullptr, errors);
  if (!module || !errors.empty()) return std::nullopt;
  return std::move(*module);
}

void BM_DialectPasses(benchmark::State& state) {
  Input in;
  const std::string text = make_input(static_cast<size_t>(state.range(0)) << 20);
  in.bytes = text.size();
  in.file = *in.registry->add_file(kuv_common::FileName::anon(), text);
  double parse_seconds = 0;
  double pass_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto t0 = std::chrono::steady_clock::now();
    auto module = parse(in);
    parse_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!module) {
      state.SkipWithError("the generated input did not parse cleanly");
      break;
    }
    state.ResumeTiming();
    const auto t1 = std::chrono::steady_clock::now();
    KotlinTransformOptions options;
    options.imports = {kuv_common::InternedStr("kotlinx.coroutines.async")};
    options.callback_class = "KUVCallback";
    options.json_class = "KUVJSONObject";
    options.exports = true;
    options.is_plugin = true;
    auto passes = kuv_kotlin_transforms::kotlin_chain(options).only(
        {"exports", "component_v1_import", "import", "sort", "type_alias", "types", "enum",
         "operator", "nullable"});
    if (!passes) {
      state.SkipWithError(passes.error().render().c_str());
      break;
    }
    auto done = passes->run(*module);
    pass_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    if (!done) {
      state.SkipWithError(done.error().render().c_str());
      break;
    }
    benchmark::DoNotOptimize(module->body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(in.bytes));
  if (parse_seconds > 0) state.counters["passes_vs_parse"] = pass_seconds / parse_seconds;
  kuv_bench::report_peak_memory(state);
}

BENCHMARK(BM_DialectPasses)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
