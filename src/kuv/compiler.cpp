#include "kuv/compiler.hpp"

#include <vector>

#include "kuv_ast/es_version.hpp"
#include "kuv_bundler/file_loader.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_transforms/ident_collector.hpp"

namespace kuv {

std::shared_ptr<Compiler> make_compiler(std::optional<std::string> platform) {
  auto loader = std::make_shared<kuv_bundler::PreprocessorRealFileLoader>(std::move(platform));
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

Result<void> Compiler::transform_kotlin(kuv_ast::Module& module, std::string_view package,
                                        kuv_kotlin_transforms::KotlinTransformOptions options) {
  if (!package.empty()) module.package = kuv_common::SharedStr(package);
  kuv_common::HygieneScope hygiene(globals_);
  auto chain = kuv_kotlin_transforms::kotlin_transforms(std::move(options));
  if (!chain) return fail(std::move(chain).error());
  return chain->run(module);
}

Result<std::string> Compiler::print_kotlin(const kuv_ast::Module& module,
                                           kuv_common::CommentStore* comments,
                                           std::vector<kuv_common::SourceMapPosition>* positions) {
  kuv_common::HygieneScope hygiene(globals_);
  std::string code;
  std::vector<kuv_kotlin_codegen::PositionEntry> recorded;
  // The emitter shares its comment store; this one is the compiler's (or the
  // caller's) and outlives the print, so the pointer is handed over without
  // ownership.
  std::shared_ptr<kuv_common::CommentStore> comment_sink(std::shared_ptr<void>(), comments);
  kuv_kotlin_codegen::Emitter emitter(
      kuv_kotlin_codegen::Config{}, source_registry_, comments ? comment_sink : nullptr,
      std::make_unique<kuv_kotlin_codegen::KotlinWriter>(code, positions ? &recorded : nullptr));
  if (auto printed = kuv_kotlin_codegen::print_module(emitter, module, true); !printed) {
    return fail(Error::with_cause("failed to emit module", std::move(printed).error()));
  }
  if (positions) {
    positions->reserve(positions->size() + recorded.size());
    for (const auto& entry : recorded) {
      positions->push_back({kuv_common::BytePosition(entry.pos), entry.line, entry.column});
    }
  }
  return code;
}

Result<KuvResult> Compiler::to_kotlin(const kuv_common::SourceFileEntry& file,
                                      InputKotlinOptions input, OutputKotlinOptions output,
                                      kuv_common::DiagnosticHandler& handler,
                                      kuv_common::CommentStore* comments) {
  kuv_parser::TypeScriptFlags flags;
  flags.decorators = true;
  auto module = parse(file, handler, comments, flags);
  if (!module) return fail(std::move(module).error());

  const std::string relative = relative_source_path(input.root, input.filename);
  // Refused before any work that could write: every output of the request
  // lands under its directory or nowhere.
  if (auto inside = check_inside_out_dir(relative); !inside) return fail(std::move(inside).error());

  kuv_kotlin_transforms::KotlinTransformOptions chain_options;
  chain_options.imports = std::move(output.imports);
  chain_options.callback_class = "KUVCallback";
  chain_options.json_class = "KUVJSONObject";
  chain_options.run = true;
  chain_options.exports = false;
  chain_options.is_plugin = output.is_plugin;
  if (auto transformed = transform_kotlin(*module, output.package, std::move(chain_options));
      !transformed) {
    return fail(std::move(transformed).error());
  }

  const bool want_map = !output.source_map.empty();
  KuvSourceMapConfig map_config;
  if (want_map) map_config.names = kuv_transforms::collect_ident_names(*module);

  const std::string code_path = output_path(output.out_dir, relative, output.extname);
  std::optional<std::string> source_map_path;
  if (want_map) source_map_path = map_path(output.source_map, relative, output.extname);

  std::vector<kuv_common::SourceMapPosition> positions;
  auto code = print_kotlin(*module, comments, want_map ? &positions : nullptr);
  if (!code) return fail(std::move(code).error());

  TransformOutput transformed{std::move(*code), std::nullopt, {}};
  if (want_map) {
    map_config.source_file_name = file.name().text();
    map_config.output_path = input.root;
    map_config.inline_sources = output.inline_sources_content;
    kuv_common::HygieneScope hygiene(globals_);
    auto map = kuv_common::build_source_map(*source_registry_, positions, map_config);
    if (!map) return fail(std::move(map).error());
    transformed.map = std::move(*map);
  }
  std::optional<std::string_view> map_target;
  if (source_map_path) map_target = *source_map_path;
  return emit_output(result_name(relative, output.extname), transformed, code_path, map_target);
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
