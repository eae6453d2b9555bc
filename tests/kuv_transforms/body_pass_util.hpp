// Shared helpers of the dialect pass suites: parse dialect source, run a pass
// over the module in place, and show the result as the Kotlin printer writes
// it (the printer alone, without the rest of the pass chain).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../kuv_kotlin_codegen/print_util.hpp"
#include "golden_runner.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms_test {

// Runs one pass over a parsed module.
using PassRun = std::function<void(kuv_ast::Module&)>;

template <class Pass>
PassRun pass_run(Pass pass) {
  return [pass = std::move(pass)](kuv_ast::Module& module) mutable {
    kuv_visit::visit_mut_with(module, pass);
  };
}

// Parses as the Kotlin printer's suites do.
inline kuv_kotlin_codegen::test::Parsed parse(std::string_view source) {
  return kuv_kotlin_codegen::test::parse_source(source);
}

// The printed module after `run`, or the parse or print failure.
inline std::string transform(std::string_view source, const PassRun& run) {
  kuv_kotlin_codegen::test::Parsed parsed = parse(source);
  if (!parsed.module) return parsed.err;
  run(*parsed.module);
  kuv_kotlin_codegen::test::Printed printed = kuv_kotlin_codegen::test::print_parsed(parsed);
  return printed.err.empty() ? printed.kt : printed.err;
}

// The printed module without any pass, for cases that a pass leaves alone.
inline std::string untouched(std::string_view source) {
  return transform(source, [](kuv_ast::Module&) {});
}

// A golden suite in golden/<group>: `<case>.kt` is the source printed after
// the pass with the Kotlin chain's settings; when `swift` is given and its
// settings print something else, `<case>.swift.kt` holds that (printed by the
// same Kotlin printer).
inline kuv_test::golden::Suite pass_suite(std::string_view group, std::function<PassRun()> kotlin,
                                          std::function<PassRun()> swift = {}) {
  std::vector<kuv_test::golden::Kind> kinds{kuv_test::golden::text_kind(".kt")};
  if (swift) kinds.push_back(kuv_test::golden::text_kind(".swift.kt"));
  return kuv_test::golden::Suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / group,
      .kinds = std::move(kinds),
      .run =
          [kotlin = std::move(kotlin), swift = std::move(swift)](const kuv_test::golden::Case& c) {
            kuv_test::golden::Outputs out{{".kt", transform(c.input, kotlin())}};
            if (swift) {
              std::string other = transform(c.input, swift());
              if (other != out[".kt"]) out[".swift.kt"] = std::move(other);
            }
            return out;
          },
      .input_ext = ".ts",
      .names = {},
      .negative = {},
  };
}

// One table row: dialect source and the module printed after the pass.
struct Row {
  std::string_view source;
  std::string_view kotlin;
};

inline void expect_rows(const std::vector<Row>& rows, const PassRun& run) {
  for (const Row& row : rows) EXPECT_EQ(transform(row.source, run), row.kotlin) << row.source;
}

// Rows whose source the pass must leave exactly as the printer shows it
// without the pass.
inline void expect_unchanged(const std::vector<std::string_view>& sources, const PassRun& run) {
  for (std::string_view source : sources) {
    EXPECT_EQ(transform(source, run), untouched(source)) << source;
  }
}

}  // namespace kuv_transforms_test

// The golden tests of one pass: `<Name>.Matches/<case>` and `<Name>Folder.HasNoUnusedFile`.
#define KUV_PASS_GOLDEN_SUITE(Name, ...)                                                           \
  const ::kuv_test::golden::Suite& Name##_suite() {                                                \
    static const ::kuv_test::golden::Suite suite = ::kuv_transforms_test::pass_suite(__VA_ARGS__); \
    return suite;                                                                                  \
  }                                                                                                \
  KUV_GOLDEN_SUITE(Name, Name##_suite)
