// Shared helpers of the Swift printer's suites: parse dialect source and
// print it with the emitter alone (no pass chain), the way the compiler's
// print step drives it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "golden_runner.hpp"
#include "kuv_swift_codegen/emitter.hpp"
#include "parsed_source.hpp"

namespace kuv_swift_codegen::test {

using kuv_test::parse_source;
using kuv_test::Parsed;

struct PrintOptions {
  Config config{};
  bool comments = true;
  bool positions = false;
  bool jsx = false;  // parse with JSX syntax
  // Changes the parsed tree before it prints: for forms only the pass chain
  // makes or the parser refuses.
  std::function<void(kuv_ast::Module&)> edit;
};

struct Printed {
  std::string swift;  // the Swift text (also what was written before a failure)
  std::string err;    // empty when printing succeeded
  std::vector<OutputPosition> positions;
  kuv_common::BytePosition file_start;  // offset 0 of the source
};

// Prints a parsed module through a fresh emitter (takes its comments).
inline Printed print_parsed(const Parsed& parsed, const PrintOptions& options = {}) {
  Printed out;
  out.file_start = parsed.file_start;
  if (!parsed.module) {
    out.err = parsed.err;
    return out;
  }
  Emitter emitter(
      options.config, parsed.registry, options.comments ? parsed.comments : nullptr,
      std::make_unique<SwiftWriter>("\n", out.swift, options.positions ? &out.positions : nullptr));
  if (auto printed = print_module(emitter, *parsed.module); !printed) {
    out.err = printed.error().render() + "\n";
  }
  return out;
}

// Parses `source` as a dialect module and prints it.
inline Printed print_source(std::string_view source, const PrintOptions& options = {}) {
  Parsed parsed = parse_source(source, options.jsx);
  if (parsed.module && options.edit) options.edit(*parsed.module);
  return print_parsed(parsed, options);
}

// The recorded positions as "offset@line:column " text, offsets from the
// source's start.
inline std::string entries(const Printed& p) {
  std::string out;
  for (const OutputPosition& e : p.positions) {
    out += std::to_string(e.pos - p.file_start.value) + "@" + std::to_string(e.line) + ":" +
           std::to_string(e.column) + " ";
  }
  return out;
}

// Runs `print` on a fresh emitter (no source file, optional comment store)
// and returns what it wrote.
template <class Fn>
Printed print_with(Fn&& print, std::shared_ptr<kuv_common::CommentStore> comments = nullptr,
                   Config config = {}) {
  Printed out;
  Emitter emitter(std::move(config), kuv_common::SourceRegistry::create(), std::move(comments),
                  std::make_unique<SwiftWriter>("\n", out.swift, &out.positions));
  if (auto printed = print(emitter); !printed) out.err = printed.error().render() + "\n";
  return out;
}

// A golden case: `.swift` the printed text, or `.err` the failure (cases named fail_*).
inline kuv_test::golden::Outputs print_case(const kuv_test::golden::Case& c, bool jsx) {
  PrintOptions options;
  options.jsx = jsx;
  Printed p = print_source(c.input, options);
  if (!p.err.empty()) return {{".err", std::move(p.err)}};
  return {{".swift", std::move(p.swift)}};
}

// The cases of golden/<group>/; inputs with the extension ".tsx" are parsed
// with JSX syntax.
inline kuv_test::golden::Suite golden_suite(std::string_view group,
                                            std::string_view input_ext = ".ts") {
  const bool jsx = input_ext == ".tsx";
  return kuv_test::golden::Suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / group,
      .kinds = {kuv_test::golden::text_kind(".swift"), kuv_test::golden::text_kind(".err")},
      .run = [jsx](const kuv_test::golden::Case& c) { return print_case(c, jsx); },
      .input_ext = std::string(input_ext),
      .names = {},
      .negative = kuv_test::golden::negative_with(".err"),
  };
}

// One table row: dialect source and the Swift text it prints.
struct Row {
  std::string_view source;
  std::string_view swift;
};

inline void expect_rows(const std::vector<Row>& rows, const PrintOptions& options = {}) {
  for (const Row& row : rows) {
    const Printed p = print_source(row.source, options);
    EXPECT_EQ(p.err, "") << "source: " << row.source;
    EXPECT_EQ(p.swift, row.swift) << "source: " << row.source;
  }
}

}  // namespace kuv_swift_codegen::test

// The golden tests of one group folder, golden/<group>/: `<Name>.Matches/<case>` and
// `<Name>Folder.HasNoUnusedFile`. An optional third argument is the inputs' extension.
#define KUV_SW_GOLDEN_SUITE(Name, ...)                                                          \
  const ::kuv_test::golden::Suite& Name##_suite() {                                             \
    static const ::kuv_test::golden::Suite suite =                                              \
        ::kuv_swift_codegen::test::golden_suite(__VA_ARGS__);                                   \
    return suite;                                                                               \
  }                                                                                             \
  class Name : public ::testing::TestWithParam<std::string> {};                                 \
  TEST_P(Name, Matches) {                                                                       \
    const auto& suite = Name##_suite();                                                         \
    ::kuv_test::golden::check_case(suite, GetParam());                                          \
  }                                                                                             \
  INSTANTIATE_TEST_SUITE_P(Cases, Name,                                                         \
                           ::testing::ValuesIn(::kuv_test::golden::case_names(Name##_suite())), \
                           ::kuv_test::golden::test_name);                                      \
  TEST(Name##Folder, HasNoUnusedFile) { ::kuv_test::golden::check_folder(Name##_suite()); }
