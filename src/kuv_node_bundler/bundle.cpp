#include "kuv_node_bundler/bundle.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "kuv/chains.hpp"
#include "kuv/options.hpp"
#include "kuv/resolver.hpp"
#include "kuv/unit.hpp"
#include "kuv_ast/target_language.hpp"
#include "kuv_common/env.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_kotlin_transforms/kotlin_transforms.hpp"
#include "kuv_loader/file_system.hpp"
#include "kuv_node_bundler/loaders.hpp"
#include "kuv_node_bundler/memory_steps.hpp"
#include "kuv_swift_transforms/swift_transforms.hpp"
#include "kuv_visit/source_words.hpp"

namespace kuv_node_bundler {
namespace {

struct KotlinRoad {
  using Options = kuv::KotlinOptions;
  static constexpr kuv_ast::TargetLanguage kTarget = kuv_ast::TargetLanguage::Kotlin;
  // Unused: a Kotlin print always ends so.
  static constexpr kuv::SwiftEnd kEnd{};

  static std::expected<Options, kuv::OptionsError> read(std::string_view text) {
    return kuv::read_kotlin_options(text);
  }
  // The loader's reading is this one: the same reader over the same text.
  static std::expected<kuv::KotlinOptions, kuv::OptionsError> read_for_loader(
      const Options& options, std::string_view) {
    return options;
  }
  // The chain over one bundle's module, with the words the module may hold;
  // the words its gated passes need.
  static std::span<const kuv_visit::SourceWord> chain_words() {
    return kuv_kotlin_transforms::chain_words();
  }
  static auto chain(kuv::Compiler& compiler, const kuv::OutputKotlinOptions& output,
                    kuv_visit::SourceWords words) {
    return [&compiler, options = kuv::for_bundle(output, words),
            package = output.package](kuv_ast::Module& module) {
      return compiler.transform_kotlin(module, package, options);
    };
  }
};

struct SwiftRoad {
  using Options = kuv::SwiftOptions;
  static constexpr kuv_ast::TargetLanguage kTarget = kuv_ast::TargetLanguage::Swift;
  // A bundle's Swift print ends as a Kotlin print does (a single file's
  // does neither, and keeps doing so).
  static constexpr kuv::SwiftEnd kEnd{.commit_pending_semi = true, .record_end = true};

  static std::expected<Options, kuv::OptionsError> read(std::string_view text) {
    return kuv::read_swift_options(text);
  }
  static std::expected<kuv::KotlinOptions, kuv::OptionsError> read_for_loader(
      const Options&, std::string_view text) {
    return kuv::read_kotlin_options(text);
  }
  static std::span<const kuv_visit::SourceWord> chain_words() {
    return kuv_swift_transforms::chain_words();
  }
  static auto chain(kuv::Compiler& compiler, const kuv::OutputSwiftOptions& output,
                    kuv_visit::SourceWords words) {
    return [&compiler, options = kuv::for_bundle(output, words)](kuv_ast::Module& module) {
      return compiler.transform_swift(module, options);
    };
  }
};

std::unexpected<kuv::RequestFailure> invalid(kuv::OptionsError error) {
  return std::unexpected(
      kuv::RequestFailure{kuv::FailureKind::InvalidOptions, std::move(error.message)});
}

std::unexpected<kuv::RequestFailure> failed(const kuv_common::Error& error) {
  return std::unexpected(kuv::RequestFailure{kuv::FailureKind::Failed, error.render()});
}

// A bundle's map names each source by its path relative to the root,
// embeds every source's text, and names no mappings.
kuv::MapSettings bundle_map_settings(const kuv::Placement& placement) {
  kuv::MapSettings settings;
  settings.source_name = std::nullopt;
  settings.base_dir = placement.root;
  settings.collect_names = false;
  settings.inline_sources = true;
  return settings;
}

// The words the chain may meet in a bundle's module, for it to leave out
// the passes that need a word none holds: those of every file the request
// loaded (the merged modules' sources are among them), of the names the
// chain imports (here), of the code finalizing added (`bundle_words`), and
// those the loading pipelines may create, which each pipeline declares:
// `loading` for the loader's, which every module runs, and loading's own
// for each file as the bundler would build it. Linking adds names, aliases,
// objects and functions, and finalizing renames by appending digits and
// copies literals: none of it is a word that a left-out pass would rewrite.
kuv_visit::SourceWords loaded_words(const std::vector<kuv_common::SourceFile>& files,
                                    const std::vector<kuv_common::InternedStr>& imports,
                                    std::span<const kuv_visit::SourceWord> wanted,
                                    const kuv_visit::SourceWords& loading,
                                    const kuv_bundler::Bundler& bundler,
                                    const kuv_common::FileName& entry) {
  kuv_visit::SourceWords words = kuv_visit::SourceWords::of({}, imports, wanted);
  words |= loading;
  for (const kuv_common::SourceFile& file : files) {
    words |= bundler.load_pipeline(file->name(), file->name() == entry).creates();
    words |= kuv_visit::SourceWords::of(file->text(), {}, wanted);
  }
  return words;
}

// The request's loaded words with those of the code finalizing added to
// `bundle`.
kuv_visit::SourceWords bundle_words(kuv_visit::SourceWords words, const kuv_bundler::Bundle& bundle,
                                    std::span<const kuv_visit::SourceWord> wanted) {
  for (std::string_view code : bundle.added_code) {
    words |= kuv_visit::SourceWords::of(code, {}, wanted);
  }
  return words;
}

template <class Road>
kuv::RequestOutcome run(kuv::Compiler& shared, std::string_view options_text,
                        std::unique_ptr<kuv_bundler::Hook> hook, kuv::ReplaceGate may_replace,
                        std::shared_ptr<const kuv_loader::FileSystem> resolution_files) {
  // A bundle makes a mark for every scope of every module it loads, and a
  // hygiene table only grows: on the instance's own table, a process that
  // bundles thousands of times would keep every earlier request's marks.
  // Nothing of a bundle outlives its request, so it runs on an instance of
  // its own over the same registered files, whose table goes with it.
  kuv::Compiler compiler(shared.source_registry());
  // Names this request interns may be released once it has ended; every
  // tree below is gone by then.
  kuv_common::InternScope interning;
  std::optional<MemorySteps> memory = MemorySteps::from_env();
  auto step_ended = [&memory](std::string_view step) {
    if (memory) memory->end(step);
  };
  auto options = Road::read(options_text);
  if (!options) return invalid(std::move(options).error());
  if (options->output.no_color) kuv_common::env::set("NO_COLOR", "1");

  // Where the outputs go follows from the options alone.
  const kuv::Placement placement = kuv::Placement::of(options->input, options->output);
  auto loader_options = Road::read_for_loader(*options, options_text);
  if (!loader_options) return invalid(std::move(loader_options).error());
  // Refused before anything is loaded: a place outside the output
  // directory, and options the printer could not write as given.
  if (auto inside = placement.check_inside_out_dir(); !inside) return failed(inside.error());
  if (auto printable = kuv::check_printable_options(options->output); !printable) {
    return failed(printable.error());
  }

  // Every file the loads register goes when the request ends, after the
  // bundler (and with it the loader) is gone.
  kuv::RequestFiles files(compiler);
  kuv_bundler::Config config;
  config.plugin_id = options->input.plugin_id;
  config.skip_const_propagation = Road::kTarget == kuv_ast::TargetLanguage::Swift;
  config.target = Road::kTarget;
  config.root = placement.root;
  if (memory) config.on_step_end = step_ended;
  auto loader = std::make_unique<KuvLoader>(compiler, files, std::move(*loader_options),
                                            config.handle_require);
  const kuv_visit::SourceWords loading = loader->pipeline().creates();
  // Bare names stay imports of libraries; links are followed as written.
  // The disk's directories are listed once for the request.
  if (!resolution_files) resolution_files = kuv_loader::listing_file_system();
  kuv_bundler::Bundler bundler(
      compiler.globals(), compiler.source_registry(), std::move(loader),
      kuv::environment_resolver(true, {}, true, std::move(resolution_files)), std::move(config),
      std::move(hook));

  const kuv_common::FileName entry = kuv_common::FileName::real(options->input.filename);
  std::vector<kuv_bundler::Entry> entries;
  entries.push_back(kuv_bundler::Entry{.name = placement.relative, .file = entry});
  auto bundles = bundler.bundle(entries);
  if (!bundles) return failed(bundles.error());

  // Every bundle prints before anything is written; only the first is.
  const kuv::MapSettings map_settings = bundle_map_settings(placement);
  // The loaded texts are scanned once, whatever the number of bundles.
  const kuv_visit::SourceWords loaded = loaded_words(files.files(), options->output.imports,
                                                     Road::chain_words(), loading, bundler, entry);
  std::unique_ptr<kuv::Unit> written;
  for (kuv_bundler::Bundle& bundle : *bundles) {
    if (std::holds_alternative<kuv_bundler::BundleDynamic>(bundle.kind)) {
      return failed(kuv_common::Error("unimplemented: dynamic code splitting"));
    }
    auto chain =
        Road::chain(compiler, options->output, bundle_words(loaded, bundle, Road::chain_words()));
    auto unit = std::make_unique<kuv::Unit>(compiler, bundle.module, nullptr, placement,
                                            map_settings, Road::kEnd);
    unit->set_deps(std::move(bundle.deps));
    if (auto transformed = unit->transform(chain); !transformed) {
      return failed(transformed.error());
    }
    step_ended("chain");
    if (auto printed = unit->print(Road::kTarget); !printed) return failed(printed.error());
    step_ended("print");
    if (auto mapped = unit->map(); !mapped) return failed(mapped.error());
    step_ended("map");
    if (!written) written = std::move(unit);
  }
  if (!written) return failed(kuv_common::Error("the bundle operation produced no bundle"));
  // What the request read, which its outputs must not replace: the entry
  // (read, or given as text) and every file its loads registered.
  std::vector<std::string> inputs{options->input.filename};
  for (const kuv_common::SourceFile& file : files.files()) {
    if (file->name().is_real()) inputs.push_back(file->name().text());
  }
  auto result = written->emit(may_replace, inputs);
  if (!result) return failed(result.error());
  auto outcome = result->to_json();
  if (memory) {
    memory->end("emit");
    memory->report();
  }
  return outcome;
}

// A broken invariant anywhere in the request fails it, as a single-file
// request's does, and never leaves the thread.
template <class Road>
kuv::RequestOutcome guarded(kuv::Compiler& compiler, std::string_view options_text,
                            std::unique_ptr<kuv_bundler::Hook> hook, kuv::ReplaceGate may_replace,
                            std::shared_ptr<const kuv_loader::FileSystem> resolution_files) {
  try {
    return run<Road>(compiler, options_text, std::move(hook), may_replace,
                     std::move(resolution_files));
  } catch (...) {
    return std::unexpected(kuv::RequestFailure{
        kuv::FailureKind::Failed, kuv_common::report_internal_failure(std::current_exception())});
  }
}

}  // namespace

kuv::RequestOutcome bundle_kotlin(kuv::Compiler& compiler, std::string_view options_text,
                                  std::unique_ptr<kuv_bundler::Hook> hook,
                                  kuv::ReplaceGate may_replace) {
  return guarded<KotlinRoad>(compiler, options_text, std::move(hook), may_replace, nullptr);
}

kuv::RequestOutcome bundle_swift(kuv::Compiler& compiler, std::string_view options_text,
                                 std::unique_ptr<kuv_bundler::Hook> hook,
                                 kuv::ReplaceGate may_replace) {
  return guarded<SwiftRoad>(compiler, options_text, std::move(hook), may_replace, nullptr);
}

kuv::RequestOutcome bundle_kotlin(kuv::Compiler& compiler, std::string_view options_text,
                                  std::unique_ptr<kuv_bundler::Hook> hook,
                                  kuv::ReplaceGate may_replace,
                                  std::shared_ptr<const kuv_loader::FileSystem> files) {
  return guarded<KotlinRoad>(compiler, options_text, std::move(hook), may_replace,
                             std::move(files));
}

kuv::RequestOutcome bundle_swift(kuv::Compiler& compiler, std::string_view options_text,
                                 std::unique_ptr<kuv_bundler::Hook> hook,
                                 kuv::ReplaceGate may_replace,
                                 std::shared_ptr<const kuv_loader::FileSystem> files) {
  return guarded<SwiftRoad>(compiler, options_text, std::move(hook), may_replace, std::move(files));
}

}  // namespace kuv_node_bundler
