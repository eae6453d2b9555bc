// Shared helpers of the dialect passes' suites: parse dialect source, run
// passes over the module and show the result as the Kotlin printer prints
// it (the printer alone, without the rest of the pass chain; the printed
// form is exact and readable, and the tree forms that matter, such as a
// `Nullable<T>` reference, print distinctly).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "golden_runner.hpp"
#include "kuv_ast/ast.hpp"
#include "kuv_transforms/component_v1_dollar_wrapper.hpp"
#include "kuv_transforms/component_v1_import.hpp"
#include "kuv_transforms/exports.hpp"
#include "kuv_transforms/import.hpp"
#include "kuv_transforms/nullable.hpp"
#include "kuv_transforms/operators.hpp"
#include "kuv_transforms/sort.hpp"
#include "kuv_transforms/ts_enum.hpp"
#include "kuv_transforms/typealias.hpp"
#include "kuv_transforms/types.hpp"
#include "kuv_visit/combinators.hpp"
#include "print_util.hpp"
#include "stack_thread.hpp"

namespace kuv_transforms_test {

using kuv_kotlin_codegen::test::Parsed;

// Parses as the Kotlin printer's suites do.
inline Parsed parse(std::string_view source) {
  return kuv_kotlin_codegen::test::parse_source(source);
}

// Runs a pass over a whole module; the pass's recorded failure, if any, as
// its message.
template <class P>
std::optional<std::string> run_on_module(P& pass, kuv_ast::Module& module) {
  auto done = kuv_visit::run_mut(pass, module);
  if (!done) return done.error().message;
  return std::nullopt;
}

// A pass run: changes the module, or fails with a message.
using PassRun = std::function<std::optional<std::string>(kuv_ast::Module&)>;

// A run of the pass that `make` builds afresh for each module.
template <class P>
PassRun pass_run(std::function<P()> make) {
  return [make = std::move(make)](kuv_ast::Module& m) {
    P pass = make();
    return run_on_module(pass, m);
  };
}

// A run of a copy of `pass` for each module.
template <class P>
PassRun pass_of(P pass) {
  return [pass = std::move(pass)](kuv_ast::Module& m) {
    P copy = pass;
    return run_on_module(copy, m);
  };
}

// The printed module, or "error: <message>" when the run failed, or the
// parse or print failure.
inline std::string run_and_print(std::string_view source, const PassRun& run,
                                 const std::function<void(kuv_ast::Module&)>& edit = {}) {
  Parsed parsed = parse(source);
  if (!parsed.module) return parsed.err;
  if (edit) edit(*parsed.module);
  if (std::optional<std::string> failed = run(*parsed.module)) return "error: " + *failed + "\n";
  kuv_kotlin_codegen::test::Printed printed = kuv_kotlin_codegen::test::print_parsed(parsed);
  return printed.err.empty() ? printed.kt : printed.kt + "print error: " + printed.err;
}

// The printed module without any pass, for cases that a pass leaves alone.
inline std::string untouched(std::string_view source) {
  return run_and_print(source, [](kuv_ast::Module&) { return std::nullopt; });
}

// A golden suite in golden/<group>/: each `.ts` case is run with each
// setting and printed; the output of setting `ext` goes to `<case><ext>`, a
// failed run to `<case>.err` (such cases are named fail_*).
struct Setting {
  std::string ext;
  PassRun run;
};

// The settings of a case, by the options of its header.
using SettingsFor = std::function<std::vector<Setting>(const kuv_test::golden::CaseOptions&)>;

// `options`: the options a case's header may give.
inline kuv_test::golden::Suite pass_suite(
    std::string_view group, const std::vector<std::string>& exts, SettingsFor settings_for,
    std::map<std::string, kuv_test::golden::OptionType, std::less<>> options = {}) {
  std::vector<kuv_test::golden::Kind> kinds;
  for (const std::string& ext : exts) kinds.push_back(kuv_test::golden::text_kind(ext));
  kinds.push_back(kuv_test::golden::text_kind(".err"));
  auto run = [settings_for = std::move(settings_for)](const kuv_test::golden::Case& c) {
    kuv_test::golden::Outputs out;
    for (const Setting& s : settings_for(c.options)) {
      std::string text;
      // As a request's work does, on a request-sized stack.
      kuv_test::run_with_stack(kuv_test::kRequestStack,
                               [&] { text = run_and_print(c.input, s.run); });
      if (text.starts_with("error: ")) {
        out[".err"] += text;
      } else {
        out[s.ext] = std::move(text);
      }
    }
    return out;
  };
  return kuv_test::golden::Suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / group,
      .kinds = std::move(kinds),
      .run = std::move(run),
      .input_ext = ".ts",
      .names = {},
      .negative = kuv_test::golden::negative_with(".err"),
      .options = std::move(options),
  };
}

// The same settings for every case.
inline kuv_test::golden::Suite pass_suite(std::string_view group, std::vector<Setting> settings) {
  std::vector<std::string> exts;
  for (const Setting& s : settings) exts.push_back(s.ext);
  return pass_suite(
      group, exts,
      [settings = std::move(settings)](const kuv_test::golden::CaseOptions&) { return settings; });
}

// A golden suite in golden/<group>: `<case>.kt` is the source printed after
// the Kotlin chain's run; when `swift` is given and the Swift chain's run
// prints something else, `<case>.swift.kt` holds that (printed by the same
// Kotlin printer).
inline kuv_test::golden::Suite kotlin_swift_suite(std::string_view group, PassRun kotlin,
                                                  PassRun swift = {}) {
  std::vector<kuv_test::golden::Kind> kinds{kuv_test::golden::text_kind(".kt")};
  if (swift) kinds.push_back(kuv_test::golden::text_kind(".swift.kt"));
  return kuv_test::golden::Suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / group,
      .kinds = std::move(kinds),
      .run =
          [kotlin = std::move(kotlin), swift = std::move(swift)](const kuv_test::golden::Case& c) {
            kuv_test::golden::Outputs out{{".kt", run_and_print(c.input, kotlin)}};
            if (swift) {
              std::string other = run_and_print(c.input, swift);
              if (other != out[".kt"]) out[".swift.kt"] = std::move(other);
            }
            return out;
          },
      .input_ext = ".ts",
      .names = {},
      .negative = {},
  };
}

// One table row: source and what a run gives for it.
struct Row {
  std::string_view source;
  std::string_view expected;
};

inline void expect_rows(const PassRun& run, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    EXPECT_EQ(run_and_print(row.source, run), row.expected) << "source: " << row.source;
  }
}

// Sources the run must leave exactly as the printer shows them without it.
inline void expect_unchanged(const PassRun& run, const std::vector<std::string_view>& sources) {
  for (std::string_view source : sources) {
    EXPECT_EQ(run_and_print(source, run), untouched(source)) << "source: " << source;
  }
}

}  // namespace kuv_transforms_test

// `<Name>.Matches/<case>` and `<Name>Folder.HasNoUnusedFile` for a pass suite
// (the suite expression may hold commas).
#define KUV_PASS_GOLDEN_SUITE(Name, ...)                        \
  const ::kuv_test::golden::Suite& Name##_suite() {             \
    static const ::kuv_test::golden::Suite suite = __VA_ARGS__; \
    return suite;                                               \
  }                                                             \
  KUV_GOLDEN_SUITE(Name, Name##_suite)
