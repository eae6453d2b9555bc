/*
 * Takes a source file through parse, transform and print for the Kotlin and Swift targets.
 * to_kotlin and to_swift check the output options, then hand a Unit the parser flags, a transform
 * callback and the placement and map settings; the callback runs keep_reads_off_members before the
 * target's pass chain. The steps can also be called one at a time, and each makes the compiler's
 * globals_ current through a HygieneScope while it works. RequestFiles remembers the files a
 * request registers and, when destroyed, removes their comments and releases them.
 */
#include "kuv/compiler.hpp"

#include <exception>
#include <vector>

#include "kuv/chains.hpp"
#include "kuv/unit.hpp"
#include "kuv_ast/es_version.hpp"
#include "kuv_codegen/import_source.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_preprocessor/file_loader.hpp"
#include "kuv_swift_codegen/emitter.hpp"
#include "kuv_transforms_base/member_capture.hpp"

namespace kuv {

// The platform goes to the file loader alone, and the loader to the source registry, so it bears
// on how files are loaded and not on which target is compiled.
std::shared_ptr<Compiler> make_compiler(std::optional<std::string> platform) {
  auto loader = std::make_shared<kuv_preprocessor::PreprocessorRealFileLoader>(std::move(platform));
  return std::make_shared<Compiler>(kuv_common::SourceRegistry::create(std::move(loader)));
}

// Succeeds only for a source without any error. Errors the parser recovered from are reported too
// and still fail the call, so with two of them and a complete tree the handler gets two
// diagnostics and the caller no module.
kuv_common::Result<kuv_ast::Module> Compiler::parse(const kuv_common::SourceFileEntry& file,
                                                    kuv_common::DiagnosticHandler& handler,
                                                    kuv_common::CommentStore* comments,
                                                    kuv_parser::TypeScriptFlags flags) {
  kuv_common::HygieneScope hygiene(globals_);
  std::vector<kuv_parser::Error> recovered;
  auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(flags),
                                                 kuv_ast::EsVersion::latest(), comments, recovered);
  // Recovered errors go out before the fatal one. Moving from the elements leaves the vector's
  // size as it was, so the empty() test below still tells whether there were any.
  for (auto& error : recovered) std::move(error).into_diagnostic(handler).emit();
  if (!module) {
    std::move(module.error()).into_diagnostic(handler).emit();
    return kuv_common::fail("Syntax Error");
  }
  if (!recovered.empty()) {
    return kuv_common::fail(kuv_common::Error::with_cause(
        "error was recoverable, but proceeding would result in wrong codegen",
        kuv_common::Error("Syntax Error")));
  }
  return std::move(*module);
}

kuv_common::Result<kuv_ast::Module> Compiler::parse_kuv_as_input(
    const kuv_common::SourceFileEntry& file, std::optional<kuv_ast::Module> module,
    kuv_common::DiagnosticHandler& handler, kuv_common::CommentStore* comments) {
  kuv_common::HygieneScope hygiene(globals_);
  // A tree the caller already has is returned as it is: the file is not parsed and nothing is
  // reported.
  if (module) return std::move(*module);
  // The flags of `to_kotlin`.
  kuv_parser::TypeScriptFlags flags;
  // Bare imports are not switched on here, unlike in to_swift.
  flags.decorators = true;
  return parse(file, handler, comments, flags);
}

namespace {

// Runs a back end's chain; an internal failure thrown by a pass stops it
// there and comes back as its report. The module is then left part-way.
kuv_common::Result<void> run_chain(kuv_visit::Pipeline<>& chain, kuv_ast::Module& module) {
  // Passes can fail in two ways: a returned failure goes through unchanged, and a thrown one is
  // turned into a returned one here, so that callers need to check only the result.
  try {
    return chain.run(module);
  } catch (...) {
    return kuv_common::fail(kuv_common::report_internal_failure(std::current_exception()));
  }
}

// Prints a module through a target's emitter into a fresh buffer, with the
// compiler's hygiene globals current. `make_writer` makes the target's text
// writer over the buffer and the recorded positions (null when no map is
// wanted); `print` drives the emitter over the module. The positions the
// writer records are appended to `positions` when it is given.
template <class Emitter, class MakeWriter, class Print>
kuv_common::Result<std::string> print_with(Compiler& compiler, kuv_common::CommentStore* comments,
                                           std::vector<kuv_common::SourceMapPosition>* positions,
                                           MakeWriter make_writer, Print print) {
  kuv_common::HygieneScope hygiene(compiler.globals());
  std::string code;
  // The buffer and this list are declared before the writer and the emitter that refer to them,
  // and so are destroyed after them.
  std::vector<kuv_codegen::PositionEntry> recorded;
  // The emitter shares its comment store; this one is the compiler's (or the
  // caller's) and outlives the print, so the pointer is handed over without
  // ownership.
  std::shared_ptr<kuv_common::CommentStore> comment_sink(std::shared_ptr<void>(), comments);
  auto writer = make_writer(code, positions ? &recorded : nullptr);
  // The emitter takes over the writer below, so a plain pointer is kept to question the writer
  // after a failure. It is good only while the emitter lives.
  const auto* sink = writer.get();
  Emitter emitter({}, compiler.source_registry(), comments ? comment_sink : nullptr,
                  std::move(writer));
  if (auto printed = print(emitter); !printed) {
    kuv_common::Error error = std::move(printed).error();
    // Text past the writer's bound: say where in the source printing was,
    // so that the construct that multiplied the text can be found.
    if (sink->too_long()) {
      // If the registry has no text for the position, the error keeps its message without a place.
      if (auto at = compiler.source_registry()->position_text(sink->last_source_pos())) {
        error = kuv_common::Error(error.message() + ", at " + *at);
      }
    }
    return kuv_common::fail(
        kuv_common::Error::with_cause("failed to emit module", std::move(error)));
  }
  if (positions) {
    // Entries are added behind those the caller already has: 10 held and 5 recorded make 15. A
    // failed print returns before this point and leaves the list untouched.
    positions->reserve(positions->size() + recorded.size());
    for (const auto& entry : recorded) {
      positions->push_back({kuv_common::BytePosition(entry.pos), entry.line, entry.column});
    }
  }
  return code;
}

// The entries of `output.imports` are printed as the bare sources of import
// lines, as a module's own imports are.
kuv_common::Result<void> check_option_imports(const std::vector<kuv_common::InternedStr>& imports) {
  for (const kuv_common::InternedStr& entry : imports) {
    auto printable = kuv_codegen::check_import_source("the output.imports entry", entry.view());
    if (!printable) return printable;
  }
  return {};
}

}  // namespace

// Runs before any parsing in to_kotlin, so a bad option is refused without work on the source. An
// import error hides a package error, as only the first is returned.
kuv_common::Result<void> check_printable_options(const OutputKotlinOptions& output) {
  if (auto imports = check_option_imports(output.imports); !imports) return imports;
  return kuv_codegen::check_package_name(output.package);
}

kuv_common::Result<void> check_printable_options(const OutputSwiftOptions& output) {
  if (auto imports = check_option_imports(output.imports); !imports) return imports;
  // Only a plugin prints its package (in its classes' Objective-C names).
  if (output.is_plugin) return kuv_codegen::check_objc_prefix(output.package);
  return {};
}

// Has to run before the target's chain, as the callbacks in to_kotlin and to_swift do. `words`
// must describe this module's source, because they decide whether the tree is looked at.
kuv_common::Result<void> Compiler::keep_reads_off_members(kuv_ast::Module& module,
                                                          const kuv_visit::SourceWords& words) {
  // Without a class there are no members to keep reads off, so the walk over the tree is saved.
  if (!words.may_hold(kuv_visit::SourceWord::Class)) return {};
  kuv_common::HygieneScope hygiene(globals_);
  auto refused = kuv_transforms_base::member_capture::rename_captured(module);
  // The value returned is a refusal, so an empty one means success. A refusal carries its text and
  // the place in the source, which are joined into the error.
  if (!refused) return {};
  return kuv_common::fail(
      kuv_common::said_at(*source_registry(), std::move(refused->text), refused->at));
}

kuv_common::Result<void> Compiler::transform_kotlin(
    kuv_ast::Module& module, std::string_view package,
    kuv_kotlin_transforms::KotlinTransformOptions options) {
  // An empty package leaves the module's own field as it is instead of clearing it.
  if (!package.empty()) module.package = kuv_ast::NodeText(package);
  kuv_common::HygieneScope hygiene(globals_);
  auto chain = kuv_kotlin_transforms::kotlin_transforms(std::move(options));
  // Building the chain can itself fail, in which case no pass has run.
  if (!chain) return kuv_common::fail(std::move(chain).error());
  return run_chain(*chain, module);
}

kuv_common::Result<std::string> Compiler::print_kotlin(
    const kuv_ast::Module& module, kuv_common::CommentStore* comments,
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

kuv_common::Result<KuvResult> Compiler::to_kotlin(const kuv_common::SourceFileEntry& file,
                                                  InputKotlinOptions input,
                                                  OutputKotlinOptions output,
                                                  kuv_common::DiagnosticHandler& handler,
                                                  kuv_common::CommentStore* comments,
                                                  ReplaceGate may_replace) {
  // Checked first, since the package and imports end up in the printed text.
  if (auto printable = check_printable_options(output); !printable) {
    return kuv_common::fail(std::move(printable).error());
  }
  kuv_parser::TypeScriptFlags flags;
  flags.decorators = true;
  // Captures by reference the file and the output options, which stay in place until unit.run
  // returns below.
  auto transform = [&](kuv_ast::Module& module) {
    auto options = for_single_file(output);
    // The words cover the option imports as well as the source text, since those imports are not
    // in the file. They must be set before the two calls below: the first reads them, and the
    // second takes the options away.
    options.words = kuv_visit::SourceWords::of(file.text(), options.imports,
                                               kuv_kotlin_transforms::chain_words());
    if (auto kept = keep_reads_off_members(module, options.words); !kept) return kept;
    return transform_kotlin(module, output.package, std::move(options));
  };
  Placement placement = Placement::of(input, output);
  // Has to come before the Unit is made, which takes the placement over.
  MapSettings map = MapSettings::of_file(file, placement);
  Unit unit(*this, UnitSource{file, flags, handler}, comments, std::move(placement),
            std::move(map));
  return unit.run(transform, kuv_ast::TargetLanguage::Kotlin, may_replace);
}

// Takes no package argument, as for_single_file has already put it into the options.
kuv_common::Result<void> Compiler::transform_swift(
    kuv_ast::Module& module, kuv_swift_transforms::SwiftTransformOptions options) {
  kuv_common::HygieneScope hygiene(globals_);
  auto chain = kuv_swift_transforms::swift_transforms(std::move(options));
  if (!chain) return kuv_common::fail(std::move(chain).error());
  return run_chain(*chain, module);
}

kuv_common::Result<std::string> Compiler::print_swift(
    const kuv_ast::Module& module, kuv_common::CommentStore* comments,
    std::vector<kuv_common::SourceMapPosition>* positions) {
  // A default SwiftEnd stands for the plain ending, so both overloads share one print path.
  return print_swift(module, comments, positions, SwiftEnd{});
}

kuv_common::Result<std::string> Compiler::print_swift(
    const kuv_ast::Module& module, kuv_common::CommentStore* comments,
    std::vector<kuv_common::SourceMapPosition>* positions, SwiftEnd end) {
  return print_with<kuv_swift_codegen::Emitter>(
      *this, comments, positions,
      [](std::string& code, std::vector<kuv_codegen::PositionEntry>* recorded) {
        return std::make_unique<kuv_swift_codegen::SwiftWriter>("\n", code, recorded);
      },
      [&module, end](kuv_swift_codegen::Emitter& emitter) -> kuv_common::Result<void> {
        if (auto printed = kuv_swift_codegen::print_module(emitter, module); !printed) {
          return printed;
        }
        // The ending steps run only after the whole module has printed. The pending semicolon is
        // committed first, so the end position recorded next comes after it.
        if (end.commit_pending_semi) {
          if (auto committed = emitter.writer->commit_pending_semi(); !committed) {
            return committed;
          }
        }
        // Passes the end of the module's span to the emitter's position recording, as a last entry
        // after those of the printed nodes.
        if (end.record_end) return emitter.srcmap(module.span.hi);
        return {};
      });
}

kuv_common::Result<KuvResult> Compiler::to_swift(const kuv_common::SourceFileEntry& file,
                                                 InputSwiftOptions input, OutputSwiftOptions output,
                                                 kuv_common::DiagnosticHandler& handler,
                                                 kuv_common::CommentStore* comments,
                                                 ReplaceGate may_replace) {
  if (auto printable = check_printable_options(output); !printable) {
    return kuv_common::fail(std::move(printable).error());
  }
  kuv_parser::TypeScriptFlags flags;
  flags.decorators = true;
  // The one parser flag that differs from to_kotlin: Swift sources may have imports without
  // specifiers.
  flags.allow_import_without_specifiers = true;
  auto transform = [&](kuv_ast::Module& module) {
    auto options = for_single_file(output);
    options.words = kuv_visit::SourceWords::of(file.text(), options.imports,
                                               kuv_swift_transforms::chain_words());
    if (auto kept = keep_reads_off_members(module, options.words); !kept) return kept;
    return transform_swift(module, std::move(options));
  };
  Placement placement = Placement::of(input, output);
  MapSettings map = MapSettings::of_file(file, placement);
  Unit unit(*this, UnitSource{file, flags, handler}, comments, std::move(placement),
            std::move(map));
  return unit.run(transform, kuv_ast::TargetLanguage::Swift, may_replace);
}

// Takes no lock, so any add_file or load_file on another thread must have finished before the
// object goes away.
RequestFiles::~RequestFiles() {
  for (const auto& file : files_) {
    // Comments first: once the range is free, another request may file its
    // own comments at the same positions.
    compiler_.comments().remove_range(file->start_pos(), file->end_pos());
    compiler_.source_registry()->release(file);
  }
}

// Both ways of registering a file end here. A failed result passes through unrecorded, so the
// destructor sees only files that were really registered.
kuv_common::Result<kuv_common::SourceFile> RequestFiles::keep(
    kuv_common::Result<kuv_common::SourceFile> file) {
  if (file) {
    // Guards files_ against threads that add or list files of the same request at the same time.
    std::lock_guard lock(mutex_);
    files_.push_back(*file);
  }
  return file;
}

// Returns a copy made under the lock, so the caller can go through it while other files are being
// added; later additions do not show up in it.
std::vector<kuv_common::SourceFile> RequestFiles::files() {
  std::lock_guard lock(mutex_);
  return files_;
}

kuv_common::Result<kuv_common::SourceFile> RequestFiles::add_file(kuv_common::FileName name,
                                                                  kuv_common::SharedStr text) {
  return keep(compiler_.source_registry()->add_file(std::move(name), std::move(text)));
}

kuv_common::Result<kuv_common::SourceFile> RequestFiles::load_file(std::string_view path) {
  auto file = compiler_.source_registry()->load_file(path);
  if (!file) {
    // Puts the requested path into the error, so that the message names the file whatever the
    // loader said.
    return kuv_common::fail(
        std::move(file).error().context("failed to load file `" + std::string(path) + "`"));
  }
  return keep(std::move(file));
}

}  // namespace kuv
