// Shared helpers of the Kotlin pass suites: parse dialect source, run one
// pass (or the whole chain) over it and print the result with the Kotlin
// printer, so that a case shows the Kotlin text the rewrite leads to.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../kuv_kotlin_codegen/print_util.hpp"
#include "golden_runner.hpp"
#include "kuv_kotlin_transforms/kotlin_transforms.hpp"
#include "kuv_kotlin_transforms/passes.hpp"

namespace kuv_kotlin_transforms::test {

using kuv_kotlin_codegen::test::parse_source;
using kuv_kotlin_codegen::test::Parsed;
using kuv_kotlin_codegen::test::print_parsed;
using kuv_kotlin_codegen::test::Printed;
using kuv_kotlin_codegen::test::PrintOptions;

// A rewrite of a parsed module; returns its failure text, empty on success.
using Rewrite = std::function<std::string(kuv_ast::Module&)>;

// A rewrite running one pass (or a few, in order) through its module entry.
template <class... Pass>
Rewrite pass() {
  return [](kuv_ast::Module& m) {
    (Pass().visit_mut_module(m), ...);
    return std::string();
  };
}

// The options the single-file Kotlin request builds the chain with.
inline KotlinTransformOptions single_file(bool is_plugin = false) {
  return single_file_options({}, is_plugin);
}

inline Rewrite chain(KotlinTransformOptions options = single_file()) {
  return [options](kuv_ast::Module& m) -> std::string {
    auto built = kotlin_transforms(options);
    if (!built) return built.error().render();
    if (auto ran = built->run(m); !ran) return ran.error().render();
    return std::string();
  };
}

// A rewrite running the chain's passes named in `names`, in chain order.
inline Rewrite chain_passes(std::vector<std::string_view> names,
                            KotlinTransformOptions options = single_file()) {
  return [names = std::move(names), options](kuv_ast::Module& m) -> std::string {
    auto cut = kotlin_chain(options).only(names);
    if (!cut) return cut.error().render();
    if (auto ran = cut->run(m); !ran) return ran.error().render();
    return std::string();
  };
}

// Parses `source`, rewrites it and prints it. `err` holds a parse, rewrite
// or print failure.
inline Printed rewrite_and_print(std::string_view source, const Rewrite& rewrite,
                                 const PrintOptions& options = {}) {
  Parsed parsed = parse_source(source);
  if (parsed.module) {
    if (std::string err = rewrite(*parsed.module); !err.empty()) {
      Printed out;
      out.err = err + "\n";
      return out;
    }
  }
  return print_parsed(parsed, options);
}

// The golden cases of golden/<group>/: `<case>.ts` rewritten and printed
// must equal `<case>.kt`.
inline kuv_test::golden::Suite golden_suite(std::string_view group, Rewrite rewrite,
                                            PrintOptions options = {}) {
  return kuv_test::golden::Suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / group,
      .kinds = {kuv_test::golden::text_kind(".kt"), kuv_test::golden::text_kind(".err")},
      .run =
          [rewrite = std::move(rewrite), options](const kuv_test::golden::Case& c) {
            Printed p = rewrite_and_print(c.input, rewrite, options);
            if (!p.err.empty()) return kuv_test::golden::Outputs{{".err", std::move(p.err)}};
            return kuv_test::golden::Outputs{{".kt", std::move(p.kt)}};
          },
      .input_ext = ".ts",
      .names = {},
      .negative = kuv_test::golden::negative_with(".err"),
  };
}

}  // namespace kuv_kotlin_transforms::test
