// The driver object: one instance serves many requests at once. It owns the
// hygiene globals that are current while it parses and prints, the source
// registry in which every file of its requests is registered, and the store
// that collects comments for the requests that ask for them.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kuv/options.hpp"
#include "kuv/output.hpp"
#include "kuv_ast/ast.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/diagnostics.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/source_map.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_kotlin_transforms/kotlin_transforms.hpp"
#include "kuv_parser/syntax.hpp"
#include "kuv_swift_transforms/swift_transforms.hpp"

namespace kuv {

// What a Swift print does after the module's trailing comments, where the
// Kotlin print commits the writer's deferred ";" and records the module's
// end position. A single-file request does neither.
struct SwiftEnd {
  bool commit_pending_semi = false;
  // Recorded only when it is not the dummy position. Like any position
  // asked for at the start of a line, it waits for that line's first text:
  // after a final line break it is dropped.
  bool record_end = false;
};

class Compiler {
 public:
  explicit Compiler(std::shared_ptr<kuv_common::SourceRegistry> registry)
      : source_registry_(std::move(registry)) {}
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  kuv_common::HygieneGlobals& globals() { return globals_; }
  kuv_common::CommentStore& comments() { return comments_; }
  const std::shared_ptr<kuv_common::SourceRegistry>& source_registry() const {
    return source_registry_;
  }

  // Parses a registered file as a TypeScript-syntax module. Every syntax
  // error is emitted on `handler`; a fatal one fails with "Syntax Error",
  // recoverable ones with "error was recoverable, but proceeding would
  // result in wrong codegen" caused by "Syntax Error".
  kuv_common::Result<kuv_ast::Module> parse(const kuv_common::SourceFileEntry& file,
                                            kuv_common::DiagnosticHandler& handler,
                                            kuv_common::CommentStore* comments,
                                            kuv_parser::TypeScriptFlags flags);

  // The module a bundle loads for a registered dialect file: `module` itself,
  // untouched, when the caller already has one; otherwise `parse` with the
  // flags of `to_kotlin` (decorators on, imports without specifiers off), so
  // syntax errors are emitted on `handler` and fail as `parse` fails. The
  // compiler's hygiene globals are current throughout.
  kuv_common::Result<kuv_ast::Module> parse_kuv_as_input(const kuv_common::SourceFileEntry& file,
                                                         std::optional<kuv_ast::Module> module,
                                                         kuv_common::DiagnosticHandler& handler,
                                                         kuv_common::CommentStore* comments);

  // A single file's step before either chain: where a class body reads a
  // binding from outside that a member of the class holds the text of, the
  // target would read the member, so the binding is renamed, or the file is
  // refused where its text cannot change (the refusal names the place of
  // the read). Only a source whose words hold `class` is walked.
  kuv_common::Result<void> keep_reads_off_members(kuv_ast::Module& module,
                                                  const kuv_visit::SourceWords& words);

  // Stores a non-empty `package` as the module's package name, then runs the
  // Kotlin pass chain over the module. A pass failure leaves the module
  // part-way; it must not be printed.
  kuv_common::Result<void> transform_kotlin(kuv_ast::Module& module, std::string_view package,
                                            kuv_kotlin_transforms::KotlinTransformOptions options);

  // A target's print step (`print_kotlin`, `print_swift`).
  using PrintStep = kuv_common::Result<std::string> (Compiler::*)(
      const kuv_ast::Module& module, kuv_common::CommentStore* comments,
      std::vector<kuv_common::SourceMapPosition>* positions);

  // Prints a module (after the Kotlin chain) as Kotlin: the leading
  // comments, the package line, the items with the run-block prefixes of
  // top-level blocks and labelled statements, the trailing comments. With
  // `positions`, the source positions the writer records are appended to
  // it. Fails with "failed to emit module", caused by the printer's error.
  kuv_common::Result<std::string> print_kotlin(
      const kuv_ast::Module& module, kuv_common::CommentStore* comments,
      std::vector<kuv_common::SourceMapPosition>* positions);

  // The single-file Kotlin pipeline over a registered file: parse, the pass
  // chain, print, the source map when `output.source_map` names a
  // directory, then the files (`emit_output`, which asks `may_replace`).
  // Every failure writes nothing: syntax errors (emitted on `handler`), an
  // output path that would leave `output.out_dir`, pass and print failures,
  // map failures, file-system failures.
  kuv_common::Result<KuvResult> to_kotlin(const kuv_common::SourceFileEntry& file,
                                          InputKotlinOptions input, OutputKotlinOptions output,
                                          kuv_common::DiagnosticHandler& handler,
                                          kuv_common::CommentStore* comments,
                                          ReplaceGate may_replace);

  // Runs the Swift pass chain over the module. A pass failure leaves the
  // module part-way; it must not be printed.
  kuv_common::Result<void> transform_swift(kuv_ast::Module& module,
                                           kuv_swift_transforms::SwiftTransformOptions options);

  // Prints a module (after the Swift chain) as Swift: every item as a module
  // item (no package line, no run-block prefixes), then the trailing
  // comments; an empty module records its start position. `positions` and
  // failures as for `print_kotlin`.
  kuv_common::Result<std::string> print_swift(
      const kuv_ast::Module& module, kuv_common::CommentStore* comments,
      std::vector<kuv_common::SourceMapPosition>* positions);
  // The same, ending as `end` asks.
  kuv_common::Result<std::string> print_swift(const kuv_ast::Module& module,
                                              kuv_common::CommentStore* comments,
                                              std::vector<kuv_common::SourceMapPosition>* positions,
                                              SwiftEnd end);

  // The single-file Swift pipeline: `to_kotlin`'s road with the Swift chain
  // and printer. `output.package` goes to the chain (the Objective-C name
  // prefix of a plugin's classes), never to a package line.
  kuv_common::Result<KuvResult> to_swift(const kuv_common::SourceFileEntry& file,
                                         InputSwiftOptions input, OutputSwiftOptions output,
                                         kuv_common::DiagnosticHandler& handler,
                                         kuv_common::CommentStore* comments,
                                         ReplaceGate may_replace);

 private:
  kuv_common::HygieneGlobals globals_;
  std::shared_ptr<kuv_common::SourceRegistry> source_registry_;
  kuv_common::CommentStore comments_;
};

// Refuses output options that the printers would have to write into the
// code unchecked: an `imports` entry or a package name (Kotlin's package
// line; a Swift plugin's Objective-C name prefix) holding a character that
// could end the line or open a literal. Asked before any work, so that the
// refusal names the option rather than a line of the source.
kuv_common::Result<void> check_printable_options(const OutputKotlinOptions& output);
kuv_common::Result<void> check_printable_options(const OutputSwiftOptions& output);

// A compiler whose registry reads files through the preprocessor with the
// defines of `platform` ("APP-ANDROID", "APP-IOS"); without one, each read
// takes the platform from KUV_PLATFORM.
std::shared_ptr<Compiler> make_compiler(std::optional<std::string> platform);

// The files one request registers in a compiler's registry. When the
// request ends they are released, with the comments collected at their
// positions, and their positions go to later requests: so the registry, the
// comment store and the positions stay bounded for a host that lives long.
// Requests running at the same time never share positions: only the ranges
// of ended requests are given again. Several threads of one request (a bundle
// loading its modules in parallel) may add and load files at once; the
// request must have ended on every thread before it is destroyed.
class RequestFiles {
 public:
  explicit RequestFiles(Compiler& compiler) : compiler_(compiler) {}
  RequestFiles(const RequestFiles&) = delete;
  RequestFiles& operator=(const RequestFiles&) = delete;
  ~RequestFiles();

  kuv_common::Result<kuv_common::SourceFile> add_file(kuv_common::FileName name,
                                                      kuv_common::SharedStr text);
  // Fails with "failed to load file `<path>`" above what the read said.
  kuv_common::Result<kuv_common::SourceFile> load_file(std::string_view path);

  // The files kept so far, in the order they were kept.
  std::vector<kuv_common::SourceFile> files();

 private:
  kuv_common::Result<kuv_common::SourceFile> keep(kuv_common::Result<kuv_common::SourceFile> file);

  Compiler& compiler_;
  // Guards `files_` only: the registry locks itself, and reading or
  // preprocessing a file happens outside this lock.
  std::mutex mutex_;
  std::vector<kuv_common::SourceFile> files_;
};

}  // namespace kuv
