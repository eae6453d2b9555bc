#include "kuv/compiler.hpp"

#include <vector>

#include "kuv_ast/es_version.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_preprocessor/file_loader.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_swift_codegen/emitter.hpp"
#include "kuv_transforms/ident_collector.hpp"
#include "kuv_codegen/import_source.hpp"

namespace kuv {

std::shared_ptr<Compiler> make_compiler(std::optional<std::string> platform) {
  auto loader = std::make_shared<kuv_preprocessor::PreprocessorRealFileLoader>(std::move(platform));
  return std::make_shared<Compiler>(kuv_common::SourceRegistry::create(std::move(loader)));
}

Result<kuv_ast::Module> Compiler::parse(const kuv_common::SourceFileEntry& file,
                                        kuv_common::DiagnosticHandler& handler,
                                        kuv_common::CommentStore* comments,
                                        kuv_parser::TypeScriptFlags flags) {
  kuv_common::HygieneScope hygiene(globals_);
  std::vector<kuv_parser::Error> recovered;
  auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(flags),
                                                 kuv_ast::EsVersion::latest(), comments, recovered);
  for (auto& error : recovered) std::move(error).into_diagnostic(handler).emit();
  if (!module) {
    std::move(module.error()).into_diagnostic(handler).emit();
    return fail("Syntax Error");
  }
  if (!recovered.empty()) {
    return fail(
        Error::with_cause("error was recoverable, but proceeding would result in wrong codegen",
                          Error("Syntax Error")));
  }
  return std::move(*module);
}

namespace {

// Prints a module through a target's emitter into a fresh buffer, with the
// compiler's hygiene globals current. `make_writer` makes the target's text
// writer over the buffer and the recorded positions (null when no map is
// wanted); `print` drives the emitter over the module. The positions the
// writer records are appended to `positions` when it is given.
template <class Emitter, class MakeWriter, class Print>
Result<std::string> print_with(Compiler& compiler, kuv_common::CommentStore* comments,
                               std::vector<kuv_common::SourceMapPosition>* positions,
                               MakeWriter make_writer, Print print) {
  kuv_common::HygieneScope hygiene(compiler.globals());
  std::string code;
  std::vector<kuv_codegen::PositionEntry> recorded;
  // The emitter shares its comment store; this one is the compiler's (or the
  // caller's) and outlives the print, so the pointer is handed over without
  // ownership.
  std::shared_ptr<kuv_common::CommentStore> comment_sink(std::shared_ptr<void>(), comments);
  auto writer = make_writer(code, positions ? &recorded : nullptr);
  const auto* sink = writer.get();
  Emitter emitter({}, compiler.source_registry(), comments ? comment_sink : nullptr,
                  std::move(writer));
  if (auto printed = print(emitter); !printed) {
    Error error = std::move(printed).error();
    // Text past the writer's bound: say where in the source printing was,
    // so that the construct that multiplied the text can be found.
    if (sink->too_long()) {
      if (auto at = compiler.source_registry()->position_text(sink->last_source_pos())) {
        error = Error(error.message() + ", at " + *at);
      }
    }
    return fail(Error::with_cause("failed to emit module", std::move(error)));
  }
  if (positions) {
    positions->reserve(positions->size() + recorded.size());
    for (const auto& entry : recorded) {
      positions->push_back({kuv_common::BytePosition(entry.pos), entry.line, entry.column});
    }
  }
  return code;
}

// Where a single-file request's results go: the options both targets read
// alike. The texts are the request's own and outlive the compile.
struct Placement {
  std::string_view root;
  std::string_view filename;
  std::string_view out_dir;
  std::string_view extname;
  std::string_view source_map;  // empty: no map
  bool inline_sources_content = false;

  template <class Input, class Output>
  static Placement of(const Input& input, const Output& output) {
    return {input.root,     input.filename,    output.out_dir,
            output.extname, output.source_map, output.inline_sources_content};
  }
};

// What the tree gives a single-file request: the printed code and, when a
// map is wanted, the names and source positions to build it from.
struct PrintedModule {
  std::string code;
  kuv_transforms::IdentNames names;
  std::vector<kuv_common::SourceMapPosition> positions;
};

// The tree's part of the single-file road: parse, the target's pass chain
// (`transform`), the names for the map, the target's print step (`print`).
// Fails before the chain when the output would leave its directory: by the
// source's relative path, or by its result name `named` (the relative path
// with the caller's extension).
template <class Transform>
Result<PrintedModule> print_file(Compiler& compiler, const kuv_common::SourceFileEntry& file,
                                 std::string_view relative, std::string_view named, bool want_map,
                                 kuv_parser::TypeScriptFlags flags,
                                 kuv_common::DiagnosticHandler& handler,
                                 kuv_common::CommentStore* comments, Transform transform,
                                 Compiler::PrintStep print) {
  // The tree lives only for this request and nothing made for it is kept
  // (what the chain caches for the process is made outside these regions):
  // it is built, rewritten and printed in regions of the request's own,
  // which go back whole at the end instead of node by node.
  kuv_ast::TreeRegions regions;
  auto module = compiler.parse(file, handler, comments, flags);
  if (!module) return fail(std::move(module).error());
  auto printed = [&]() -> Result<PrintedModule> {
    // Refused before any work that could write: every output of the
    // request lands under its directory or nowhere.
    if (auto inside = check_inside_out_dir(relative); !inside) {
      return fail(std::move(inside).error());
    }
    // The extension is the caller's text, and may hold "/..".
    if (auto inside = check_inside_out_dir(named); !inside) {
      return fail(std::move(inside).error());
    }
    if (auto transformed = transform(*module); !transformed) {
      return fail(std::move(transformed).error());
    }
    PrintedModule out;
    if (want_map) out.names = kuv_transforms::collect_ident_names(*module);
    auto code = (compiler.*print)(*module, comments, want_map ? &out.positions : nullptr);
    if (!code) return fail(std::move(code).error());
    out.code = std::move(*code);
    return out;
  }();
  regions.abandon(std::move(*module));
  return printed;
}

// The single-file road of both targets: the tree's part (`print_file`), the
// map, then the files. Every failure before the writing writes nothing.
template <class Transform>
Result<KuvResult> compile_file(Compiler& compiler, const kuv_common::SourceFileEntry& file,
                               const Placement& placement, kuv_parser::TypeScriptFlags flags,
                               kuv_common::DiagnosticHandler& handler,
                               kuv_common::CommentStore* comments, Transform transform,
                               Compiler::PrintStep print, ReplaceGate may_replace) {
  const std::string relative = relative_source_path(placement.root, placement.filename);
  const bool want_map = !placement.source_map.empty();
  const std::string named = result_name(relative, placement.extname);
  auto printed = print_file(compiler, file, relative, named, want_map, flags, handler, comments,
                            transform, print);
  if (!printed) return fail(std::move(printed).error());

  const std::string code_path = output_path(placement.out_dir, relative, placement.extname);
  std::optional<std::string> source_map_path;
  if (want_map) source_map_path = map_path(placement.source_map, relative, placement.extname);

  TransformOutput transformed{std::move(printed->code), std::nullopt, {}};
  if (want_map) {
    KuvSourceMapConfig map_config;
    map_config.names = std::move(printed->names);
    map_config.source_file_name = file.name().text();
    map_config.output_path = std::string(placement.root);
    map_config.inline_sources = placement.inline_sources_content;
    kuv_common::HygieneScope hygiene(compiler.globals());
    auto map =
        kuv_common::build_source_map(*compiler.source_registry(), printed->positions, map_config);
    if (!map) return fail(std::move(map).error());
    transformed.map = std::move(*map);
  }
  std::optional<std::string_view> map_target;
  if (source_map_path) map_target = *source_map_path;
  return emit_output(named, transformed, code_path, map_target, may_replace);
}

// The entries of `output.imports` are printed as the bare sources of import
// lines, as a module's own imports are. Checked before any work, so that the
// refusal names the option rather than a line of the source.
Result<void> check_option_imports(const std::vector<kuv_common::InternedStr>& imports) {
  for (const kuv_common::InternedStr& entry : imports) {
    auto printable =
        kuv_codegen::check_import_source("the output.imports entry", entry.view());
    if (!printable) return printable;
  }
  return {};
}

}  // namespace

Result<void> Compiler::transform_kotlin(kuv_ast::Module& module, std::string_view package,
                                        kuv_kotlin_transforms::KotlinTransformOptions options) {
  if (!package.empty()) module.package = kuv_ast::NodeText(package);
  kuv_common::HygieneScope hygiene(globals_);
  auto chain = kuv_kotlin_transforms::kotlin_transforms(std::move(options));
  if (!chain) return fail(std::move(chain).error());
  return chain->run(module);
}

Result<std::string> Compiler::print_kotlin(const kuv_ast::Module& module,
                                           kuv_common::CommentStore* comments,
                                           std::vector<kuv_common::SourceMapPosition>* positions) {
  return print_with<kuv_kotlin_codegen::Emitter>(
      *this, comments, positions,
      [](std::string& code, std::vector<kuv_codegen::PositionEntry>* recorded) {
        return std::make_unique<kuv_kotlin_codegen::KotlinWriter>(code, recorded);
      },
      [&module](kuv_kotlin_codegen::Emitter& emitter) {
        return kuv_kotlin_codegen::print_module(emitter, module, true);
      });
}

Result<KuvResult> Compiler::to_kotlin(const kuv_common::SourceFileEntry& file,
                                      InputKotlinOptions input, OutputKotlinOptions output,
                                      kuv_common::DiagnosticHandler& handler,
                                      kuv_common::CommentStore* comments, ReplaceGate may_replace) {
  if (auto imports = check_option_imports(output.imports); !imports) {
    return fail(std::move(imports).error());
  }
  if (auto package = kuv_codegen::check_package_name(output.package); !package) {
    return fail(std::move(package).error());
  }
  kuv_parser::TypeScriptFlags flags;
  flags.decorators = true;
  auto transform = [&](kuv_ast::Module& module) {
    kuv_kotlin_transforms::KotlinTransformOptions chain_options;
    chain_options.imports = std::move(output.imports);
    chain_options.callback_class = "KUVCallback";
    chain_options.json_class = "KUVJSONObject";
    chain_options.run = true;
    chain_options.exports = false;
    chain_options.is_plugin = output.is_plugin;
    return transform_kotlin(module, output.package, std::move(chain_options));
  };
  return compile_file(*this, file, Placement::of(input, output), flags, handler, comments,
                      transform, &Compiler::print_kotlin, may_replace);
}

Result<void> Compiler::transform_swift(kuv_ast::Module& module,
                                       kuv_swift_transforms::SwiftTransformOptions options) {
  kuv_common::HygieneScope hygiene(globals_);
  auto chain = kuv_swift_transforms::swift_transforms(std::move(options));
  if (!chain) return fail(std::move(chain).error());
  return chain->run(module);
}

Result<std::string> Compiler::print_swift(const kuv_ast::Module& module,
                                          kuv_common::CommentStore* comments,
                                          std::vector<kuv_common::SourceMapPosition>* positions) {
  return print_with<kuv_swift_codegen::Emitter>(
      *this, comments, positions,
      [](std::string& code, std::vector<kuv_codegen::PositionEntry>* recorded) {
        return std::make_unique<kuv_swift_codegen::SwiftWriter>("\n", code, recorded);
      },
      [&module](kuv_swift_codegen::Emitter& emitter) {
        return kuv_swift_codegen::print_module(emitter, module);
      });
}

Result<KuvResult> Compiler::to_swift(const kuv_common::SourceFileEntry& file,
                                     InputSwiftOptions input, OutputSwiftOptions output,
                                     kuv_common::DiagnosticHandler& handler,
                                     kuv_common::CommentStore* comments, ReplaceGate may_replace) {
  if (auto imports = check_option_imports(output.imports); !imports) {
    return fail(std::move(imports).error());
  }
  // Only a plugin prints its package (in its classes' Objective-C names).
  if (output.is_plugin) {
    if (auto package = kuv_codegen::check_package_name(output.package); !package) {
      return fail(std::move(package).error());
    }
  }
  kuv_parser::TypeScriptFlags flags;
  flags.decorators = true;
  flags.allow_import_without_specifiers = true;
  auto transform = [&](kuv_ast::Module& module) {
    kuv_swift_transforms::SwiftTransformOptions chain_options;
    chain_options.imports = std::move(output.imports);
    // Always present, even empty: a plugin's classes are then exposed with
    // unprefixed Objective-C names.
    chain_options.package = output.package;
    chain_options.callback_type_name = "KUVCallback";
    chain_options.json_type_name = "KUVJSONObject";
    chain_options.is_plugin = output.is_plugin;
    chain_options.exports = false;
    return transform_swift(module, std::move(chain_options));
  };
  return compile_file(*this, file, Placement::of(input, output), flags, handler, comments,
                      transform, &Compiler::print_swift, may_replace);
}

RequestFiles::~RequestFiles() {
  for (const auto& file : files_) {
    // Comments first: once the range is free, another request may file its
    // own comments at the same positions.
    compiler_.comments().remove_range(file->start_pos(), file->end_pos());
    compiler_.source_registry()->release(file);
  }
}

kuv::Result<kuv_common::SourceFile> RequestFiles::keep(kuv::Result<kuv_common::SourceFile> file) {
  if (file) files_.push_back(*file);
  return file;
}

kuv::Result<kuv_common::SourceFile> RequestFiles::add_file(kuv_common::FileName name,
                                                           kuv_common::SharedStr text) {
  return keep(compiler_.source_registry()->add_file(std::move(name), std::move(text)));
}

kuv::Result<kuv_common::SourceFile> RequestFiles::load_file(std::string_view path) {
  return keep(compiler_.source_registry()->load_file(path));
}

}  // namespace kuv
