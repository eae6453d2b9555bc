// Shared helpers of the Swift pass suites: parse dialect source, run one
// pass (or the whole chain) over it and print the result with the Swift
// printer, so that a case shows the Swift text the rewrite leads to.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "golden_runner.hpp"
#include "kuv_swift_transforms/passes.hpp"
#include "kuv_swift_transforms/swift_transforms.hpp"
#include "print_util.hpp"

namespace kuv_swift_transforms::test {

using kuv_swift_codegen::test::parse_source;
using kuv_swift_codegen::test::Parsed;
using kuv_swift_codegen::test::print_parsed;
using kuv_swift_codegen::test::Printed;

// A rewrite of a parsed module; returns its failure text, empty on success.
using Rewrite = std::function<std::string(kuv_ast::Module&)>;

// A rewrite running one pass, built from `args`, through its module entry.
template <class Pass, class... Args>
Rewrite pass(Args... args) {
  return [args...](kuv_ast::Module& m) {
    Pass p(args...);
    p.visit_mut_module(m);
    return std::string();
  };
}

// The options the single-file Swift request builds the chain with (its
// package always present, empty by default).
inline SwiftTransformOptions single_file() { return single_file_options({}, "", false); }

// The same for a plugin in `package`.
inline SwiftTransformOptions plugin_options(std::string package = "") {
  return single_file_options({}, std::move(package), true);
}

inline Rewrite chain(SwiftTransformOptions options = single_file()) {
  return [options](kuv_ast::Module& m) -> std::string {
    auto built = swift_transforms(options);
    if (!built) return built.error().render();
    if (auto ran = built->run(m); !ran) return ran.error().render();
    return std::string();
  };
}

// A rewrite running the chain's passes named in `names`, in chain order.
inline Rewrite chain_passes(std::vector<std::string_view> names,
                            SwiftTransformOptions options = single_file()) {
  return [names = std::move(names), options](kuv_ast::Module& m) -> std::string {
    auto cut = swift_chain(options).only(names);
    if (!cut) return cut.error().render();
    if (auto ran = cut->run(m); !ran) return ran.error().render();
    return std::string();
  };
}

// Parses `source`, rewrites it and prints it. `err` holds a parse, rewrite
// or print failure.
inline Printed rewrite_and_print(std::string_view source, const Rewrite& rewrite) {
  Parsed parsed = parse_source(source);
  if (parsed.module) {
    if (std::string err = rewrite(*parsed.module); !err.empty()) {
      Printed out;
      out.err = err + "\n";
      return out;
    }
  }
  return print_parsed(parsed);
}

// The golden cases of golden/<group>/: `<case>.ts` rewritten and printed
// must equal `<case>.swift`.
inline kuv_test::golden::Suite golden_suite(std::string_view group, Rewrite rewrite) {
  return kuv_test::golden::Suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / group,
      .kinds = {kuv_test::golden::text_kind(".swift"), kuv_test::golden::text_kind(".err")},
      .run =
          [rewrite = std::move(rewrite)](const kuv_test::golden::Case& c) {
            Printed p = rewrite_and_print(c.input, rewrite);
            if (!p.err.empty()) return kuv_test::golden::Outputs{{".err", std::move(p.err)}};
            return kuv_test::golden::Outputs{{".swift", std::move(p.swift)}};
          },
      .input_ext = ".ts",
      .names = {},
      .negative = kuv_test::golden::negative_with(".err"),
  };
}

}  // namespace kuv_swift_transforms::test

// The golden tests of golden/<group>/ under one rewrite.
#define KUV_SWIFT_PASS_GOLDEN_SUITE(Name, group, ...)                   \
  const ::kuv_test::golden::Suite& Name##_suite() {                     \
    static const ::kuv_test::golden::Suite suite =                      \
        ::kuv_swift_transforms::test::golden_suite(group, __VA_ARGS__); \
    return suite;                                                       \
  }                                                                     \
  KUV_GOLDEN_SUITE(Name, Name##_suite)
