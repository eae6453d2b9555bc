// The bundle requests' loader: turns each file a bundle reaches into a
// module whose identifiers carry their scopes' hygiene contexts, ready for
// the bundler's own transforms and analyses.
//
// What a file becomes:
// - a custom (non-path) name: an empty module, registered with empty text;
// - a file under a "static" folder (relative to the root): a small module
//   whose default export asks the runtime for the resource's path;
// - a `.json` file: its value as a module, parsed as one expression;
// - anything else (dialect sources, components reduced to their script
//   block by the registry's reader): the parsed file.
// The entry's text may come from `input.fileContent` instead of the disk.
// Every module but a JSON one then runs the clean-up pipeline.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kuv/compiler.hpp"
#include "kuv/options.hpp"
#include "kuv_ast/ast.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_common/diagnostics.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_common/span.hpp"
#include "kuv_visit/pipeline.hpp"

namespace kuv_node_bundler {

// The module being cleaned up, with what the steps share.
struct PipelineModule {
  kuv_ast::Module& module;
  const kuv_common::SourceFile& file;
  // The file's path relative to the request's root: the name console
  // locations give.
  std::string_view relative;
  // Made by the "marks" step, for the steps after it.
  kuv_common::HygieneMark unresolved_mark{};
  kuv_common::HygieneMark top_level_mark{};
  // Filled by the "load_requests" step, when set.
  kuv_bundler::LoadRequestSources* request_sources = nullptr;
};

class KuvLoader final : public kuv_bundler::Load {
 public:
  // `files` registers every file a load reads, so that it is released when
  // the request ends; it must outlive the loader and every load. `options`
  // is the request's Kotlin-style reading of its options text, whichever
  // the target. `handle_require` is the bundler's: with it a JSON file
  // assigns its value to `module.exports`, without it the value is the
  // module's default export.
  KuvLoader(kuv::Compiler& compiler, kuv::RequestFiles& files, kuv::KotlinOptions options,
            bool handle_require);

  // Runs on pool threads, several at once, with the bundler's hygiene
  // globals installed. Each load reports syntax errors to a handler of its
  // own, rendered into text: they become the failure's message, or stand
  // above its own error.
  kuv_common::Result<kuv_bundler::LoadedModule> load(
      const kuv_common::FileName& name) const override;

  // The clean-up pipeline, in the order it runs: "inline_globals", "marks",
  // "console" (only with `output.logFilename`), "scope_resolution",
  // "load_requests", "expr_simplifier", "dead_branch_remover". Its steps keep no
  // state between loads: several loads run it at once. Its `creates()` are
  // the words it may bring into a module that no text holds.
  const kuv_visit::Pipeline<PipelineModule>& pipeline() const { return pipeline_; }

 private:
  struct Text;

  kuv_common::Result<kuv_bundler::LoadedModule> load_with_handler(
      const kuv_common::FileName& name, kuv_common::DiagnosticHandler& handler) const;
  // The file's text, registered: the entry's given text, the file read
  // from disk, or a resource's generated module.
  kuv_common::Result<Text> text_of(const kuv_common::FileName& name,
                                   const std::string& relative) const;

  kuv::Compiler& compiler_;
  kuv::RequestFiles& files_;
  kuv::KotlinOptions options_;
  bool handle_require_;
  // Run through a const loader by several loads at once: `run` changes no
  // step (each pass step makes its pass afresh).
  mutable kuv_visit::Pipeline<PipelineModule> pipeline_;
};

}  // namespace kuv_node_bundler
