// Shared helpers of the component transform's suites: parse a component's
// script, run the transform with the settings the bundle loader would give
// it for a target, and show the result printed.
//
// Each target is one `TargetRun`: the transform's target setting, what runs
// after it, how the result is printed and the extensions of its expected
// files. The tree runs here (`kotlin_tree_run`, `ios_tree_run`) print the
// transform's tree as it is, through the Kotlin printer, for the suites that
// check which members the options give; the bundle runs, which go on as a
// bundle does, are the node bundler suites' (component_bundle_util.hpp).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/target_language.hpp"
#include "kuv_transforms/component_v1.hpp"
#include "kuv_visit/combinators.hpp"
#include "pass_suite_util.hpp"
#include "print_util.hpp"

namespace kuv_transforms_test {

using kuv_kotlin_codegen::test::Parsed;

// The default name the suites configure, as the request's plugin identifier.
inline constexpr std::string_view kPluginId = "kuv-plugin";

// What the bundle loader gives the transform for a file of this text.
inline kuv_transforms::ComponentSettings loader_settings(std::string_view file_text,
                                                         kuv_ast::TargetLanguage target) {
  return kuv_transforms::ComponentSettings{
      .base_class = std::string(kuv_transforms::component_base_class(file_text)),
      .interfaces = {},
      .default_name = std::string(kPluginId),
      .target = target,
  };
}

// Runs the transform over the module; its failure as the message.
inline std::optional<std::string> run_component(const kuv_transforms::ComponentSettings& settings,
                                                kuv_ast::Module& module) {
  kuv_transforms::ComponentV1 pass(settings);
  auto done = kuv_visit::run_mut(pass, module);
  if (!done) return done.error().message;
  return std::nullopt;
}

struct TargetRun {
  kuv_ast::TargetLanguage target;
  std::string ext;      // the printed module
  std::string err_ext;  // the transform's failure
  // What follows the transform on this target's road (nothing for a tree
  // run); its failure as the message.
  std::function<std::optional<std::string>(kuv_ast::Module&)> after;
  std::function<std::string(const Parsed&)> print;
};

inline std::string print_kotlin(const Parsed& parsed) {
  kuv_kotlin_codegen::test::Printed printed = kuv_kotlin_codegen::test::print_parsed(parsed);
  return printed.err.empty() ? printed.kt : printed.kt + "print error: " + printed.err;
}

inline TargetRun kotlin_tree_run() {
  return TargetRun{.target = kuv_ast::TargetLanguage::Kotlin,
                   .ext = ".kt",
                   .err_ext = ".err",
                   .after = {},
                   .print = print_kotlin};
}

// The tree made for iOS, in the Kotlin printer's words: it shows the shape
// exactly but not every flag (a static method prints as any other).
inline TargetRun ios_tree_run() {
  return TargetRun{.target = kuv_ast::TargetLanguage::Swift,
                   .ext = ".swift.kt",
                   .err_ext = ".swift.err",
                   .after = {},
                   .print = print_kotlin};
}

// The printed module, or "error: <message>\n" when the transform failed.
inline std::string transform_and_print(std::string_view source,
                                       const kuv_transforms::ComponentSettings& settings,
                                       const TargetRun& run) {
  Parsed parsed = kuv_kotlin_codegen::test::parse_source(source);
  if (!parsed.module) return parsed.err;
  if (auto failed = run_component(settings, *parsed.module)) return "error: " + *failed + "\n";
  if (run.after) {
    if (auto failed = run.after(*parsed.module)) return "chain error: " + *failed + "\n";
  }
  return run.print(parsed);
}

inline std::string transform_and_print(std::string_view source, const TargetRun& run) {
  return transform_and_print(source, loader_settings(source, run.target), run);
}

// The members of the generated class as printed, one level of indentation
// removed: what follows the class head, without the Kotlin constructor and
// the closing brace. Failures as transform_and_print.
inline std::string members_text(std::string_view source, const TargetRun& run) {
  const std::string printed = transform_and_print(source, run);
  const size_t head = printed.starts_with("open class ") ? 0 : printed.find("\nopen class ");
  if (head == std::string::npos) return printed;
  std::string out;
  size_t start = printed.find('\n', head + 1) + 1;
  while (start < printed.size()) {
    size_t end = printed.find('\n', start);
    if (end == std::string::npos) end = printed.size() - 1;
    const std::string_view line = std::string_view(printed).substr(start, end + 1 - start);
    start = end + 1;
    if (line.starts_with("    constructor(") || line == "}\n") continue;
    out += line.starts_with("    ") ? line.substr(4) : line;
  }
  return out;
}

}  // namespace kuv_transforms_test
