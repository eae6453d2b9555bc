// The component transform on a bundle's road, for both targets: the bundle
// runs (`kotlin_bundle_run`, `swift_bundle_run`) go on after the transform
// as a bundle does: the bundler loads the module as an entry that is not
// the request's (no callback typing) and merges it, the target's pass chain
// runs with the bundle request's settings and the target's printer prints
// the module as a bundle is printed (no comments; Kotlin with the run-block
// prefixes). Their text is what the device's compiler reads. The transform's
// own helpers are those of its suites (component_test_util.hpp).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "component_test_util.hpp"
#include "golden_runner.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_kotlin_transforms/kotlin_transforms.hpp"
#include "kuv_preprocessor/preprocessor.hpp"
#include "kuv_swift_codegen/emitter.hpp"
#include "kuv_swift_codegen/writer.hpp"
#include "kuv_swift_transforms/swift_transforms.hpp"

namespace kuv_transforms_test {

// Hands the bundler one module, already made, as the file it asks for.
class GivenModule final : public kuv_bundler::Load {
 public:
  GivenModule(std::shared_ptr<kuv_common::SourceRegistry> registry, kuv_ast::Module module)
      : registry_(std::move(registry)), module_(std::move(module)) {}

  kuv_common::Result<kuv_bundler::LoadedModule> load(
      const kuv_common::FileName& name) const override {
    auto file = registry_->add_file(name, "");
    if (!file) return kuv_common::fail(std::move(file).error());
    return kuv_bundler::LoadedModule{*file, module_,
                                     std::make_shared<kuv_transforms_base::helpers::Helpers>(false)};
  }

 private:
  std::shared_ptr<kuv_common::SourceRegistry> registry_;
  kuv_ast::Module module_;
};

class NoResolve final : public kuv_loader::Resolve {
 public:
  kuv_common::Result<kuv_common::FileName> resolve(const kuv_common::FileName&,
                                                   std::string_view specifier) const override {
    return kuv_common::fail("no module " + std::string(specifier));
  }
};

class NoImportMeta final : public kuv_bundler::Hook {
 public:
  kuv_common::Result<std::vector<kuv_ast::KeyValueProp>> get_import_meta_props(
      kuv_common::SourceSpan, const kuv_bundler::ModuleRecord&) const override {
    return std::vector<kuv_ast::KeyValueProp>{};
  }
};

// Runs a built chain over the module as a bundle's merging leaves an entry
// without dependencies (the bundler's own, on a module it loads as this one),
// under the bundler's hygiene tables; a failure to build, merge or run as the
// message.
template <class Chain>
std::optional<std::string> run_as_bundle(kuv_common::Result<Chain> chain, kuv_ast::Module& module) {
  if (!chain) return chain.error().render();
  kuv_common::HygieneGlobals globals;
  auto registry = kuv_common::SourceRegistry::create();
  kuv_bundler::Bundler bundler(globals, registry,
                               std::make_unique<GivenModule>(registry, std::move(module)),
                               std::make_unique<NoResolve>(), kuv_bundler::Config{},
                               std::make_unique<NoImportMeta>());
  auto loaded = bundler.load_transformed(kuv_common::FileName::real("/component.kuv"), false);
  if (!loaded) return loaded.error().render();
  auto bundles = bundler.chunk({{"component", **loaded}});
  if (!bundles) return bundles.error().render();
  module = std::move(bundles->front().module);
  kuv_common::HygieneScope installed(globals);
  if (auto ran = chain->run(module); !ran) return ran.error().render();
  return std::nullopt;
}

// The Kotlin chain with a bundle request's settings (no `output.imports`,
// not a plugin).
inline std::optional<std::string> run_kotlin_bundle_chain(kuv_ast::Module& module) {
  return run_as_bundle(
      kuv_kotlin_transforms::kotlin_transforms(
          kuv_kotlin_transforms::KotlinTransformOptions{.imports = {},
                                                        .callback_class = "KUVCallback",
                                                        .json_class = "KUVJSONObject",
                                                        .run = true,
                                                        .exports = true,
                                                        .is_plugin = false,
                                                        .words = {}}),
      module);
}

// The Swift chain with a bundle request's settings: `output.package` read
// as the empty text, no `output.imports`, not a plugin.
inline std::optional<std::string> run_swift_bundle_chain(kuv_ast::Module& module) {
  return run_as_bundle(
      kuv_swift_transforms::swift_transforms(
          kuv_swift_transforms::SwiftTransformOptions{.imports = {},
                                                      .package = "",
                                                      .callback_type_name = "KUVCallback",
                                                      .json_type_name = "KUVJSONObject",
                                                      .is_plugin = false,
                                                      .exports = true,
                                                      .words = {}}),
      module);
}

// A module printed as a bundle is: no comments; Kotlin top-level blocks
// with their run-block prefixes.
inline std::string print_kotlin_bundle(const Parsed& parsed) {
  kuv_kotlin_codegen::test::PrintOptions options;
  options.comments = false;
  options.run_block_prefixes = true;
  kuv_kotlin_codegen::test::Printed printed =
      kuv_kotlin_codegen::test::print_parsed(parsed, options);
  return printed.err.empty() ? printed.kt : printed.kt + "print error: " + printed.err;
}

inline std::string print_swift_bundle(const Parsed& parsed) {
  std::string out;
  kuv_swift_codegen::Emitter emitter(
      kuv_swift_codegen::Config{}, parsed.registry, nullptr,
      std::make_unique<kuv_swift_codegen::SwiftWriter>("\n", out, nullptr));
  if (auto printed = kuv_swift_codegen::print_module(emitter, *parsed.module); !printed) {
    out += "print error: " + printed.error().render() + "\n";
  }
  return out;
}

inline TargetRun kotlin_bundle_run() {
  return TargetRun{.target = kuv_ast::TargetLanguage::Kotlin,
                   .ext = ".kt",
                   .err_ext = ".err",
                   .after = run_kotlin_bundle_chain,
                   .print = print_kotlin_bundle};
}

inline TargetRun swift_bundle_run() {
  return TargetRun{.target = kuv_ast::TargetLanguage::Swift,
                   .ext = ".swift",
                   .err_ext = ".swift.err",
                   .after = run_swift_bundle_chain,
                   .print = print_swift_bundle};
}

// A component file as the target's compiler reads it: through the
// preprocessor with the target's platform defined and, for a `.vue` file,
// its script block alone (template lines that mention a slot kept as
// comments), line for line.
inline std::string preprocess(std::string_view text, bool vue, kuv_ast::TargetLanguage target) {
  kuv_preprocessor::Defines defines{
      {"APP", ""}, {target == kuv_ast::TargetLanguage::Swift ? "APP-IOS" : "APP-ANDROID", ""}};
  std::istringstream in{std::string(text)};
  auto out = kuv_preprocessor::process_buf(in, "component", std::move(defines), vue);
  return out ? *out : "preprocessor error: " + out.error().to_string();
}

// A golden suite in golden/<group>/: each case (a component's script, or a
// whole component file with `input_ext` ".vue") is preprocessed and
// transformed for every target run with the loader's settings for its
// text; a run's printed module goes to `<case><ext>`, its failure to
// `<case><err_ext>` (such cases are named fail_*).
inline kuv_test::golden::Suite component_suite(std::string_view group, std::vector<TargetRun> runs,
                                               std::string input_ext = ".ts") {
  std::vector<kuv_test::golden::Kind> kinds;
  for (const TargetRun& r : runs) {
    kinds.push_back(kuv_test::golden::text_kind(r.ext));
    kinds.push_back(kuv_test::golden::text_kind(r.err_ext));
  }
  auto run = [runs, vue = input_ext == ".vue"](const kuv_test::golden::Case& c) {
    kuv_test::golden::Outputs out;
    for (const TargetRun& r : runs) {
      std::string text = transform_and_print(preprocess(c.input, vue, r.target), r);
      if (text.starts_with("error: ")) {
        out[r.err_ext] = text.substr(std::string_view("error: ").size());
      } else {
        out[r.ext] = std::move(text);
      }
    }
    return out;
  };
  auto negative = [runs](const kuv_test::golden::Outputs& out) {
    for (const TargetRun& r : runs) {
      if (out.contains(r.err_ext)) return true;
    }
    return false;
  };
  return kuv_test::golden::Suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / group,
      .kinds = std::move(kinds),
      .run = std::move(run),
      .input_ext = std::move(input_ext),
      .names = {},
      .negative = std::move(negative),
  };
}

}  // namespace kuv_transforms_test

// `<Name>.Matches/<case>` and `<Name>Folder.HasNoUnusedFile` for a component suite.
#define KUV_COMPONENT_GOLDEN_SUITE(Name, suite_expr)           \
  const ::kuv_test::golden::Suite& Name##_suite() {            \
    static const ::kuv_test::golden::Suite suite = suite_expr; \
    return suite;                                              \
  }                                                            \
  KUV_GOLDEN_SUITE(Name, Name##_suite)
