// Throughput of the whole parser on declaration-heavy modules: the dialect
// corpus of the parser tests (imports and exports of every form, interfaces
// with every kind of member, mapped types, enums, classes and statements),
// repeated up to a few megabytes and parsed through the module entry point.
// Reports MB/s of source text and peak memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "kuv_ast/ast.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"

namespace {

namespace fs = std::filesystem;

// The corpus files, in name order, joined by line breaks.
std::string read_corpus() {
  const fs::path dir = fs::path(KUV_BENCH_DIR) / ".." / "tests" / "kuv_parser" / "corpus";
  std::vector<fs::path> files;
  if (fs::exists(dir)) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == ".ts") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::string out;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    out += text.str();
    out += "\n";
  }
  return out;
}

void BM_ParseDeclarations(benchmark::State& state) {
  const std::string corpus = read_corpus();
  if (corpus.empty()) {
    state.SkipWithError("the parser test corpus was not found");
    return;
  }
  const size_t target = static_cast<size_t>(state.range(0)) << 20;
  std::string text;
  text.reserve(target + corpus.size());
  while (text.size() < target) text += corpus;
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                   kuv_common::BytePosition(1));
  for (auto _ : state) {
    std::vector<kuv_parser::Error> errors;
    auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                                   kuv_ast::EsVersion::latest(), nullptr, errors);
    if (!module || !errors.empty()) {
      state.SkipWithError("the corpus did not parse cleanly");
      break;
    }
    benchmark::DoNotOptimize(module->body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  kuv_bench::report_peak_memory(state);
}

BENCHMARK(BM_ParseDeclarations)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
