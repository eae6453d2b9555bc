// The bundle requests' loader: turns each file a bundle reaches into a
// parsed module whose identifiers carry their scopes' hygiene contexts,
// ready for the bundler's own transforms and analyses.
//
// What this loader reads today: dialect sources and components, from disk
// through the compiler's preprocessing registry, or the entry's text from
// `input.fileContent`; after the parse it runs scope resolution alone.
#pragma once

#include "kuv/compiler.hpp"
#include "kuv/options.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_common/diagnostics.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"

namespace kuv_node_bundler {

class KuvLoader final : public kuv_bundler::Load {
 public:
  // `files` registers every file a load reads, so that it is released when
  // the request ends; it must outlive the loader and every load. `options`
  // is the request's Kotlin-style reading of its options text, whichever
  // the target.
  KuvLoader(kuv::Compiler& compiler, kuv::RequestFiles& files, kuv::KotlinOptions options)
      : compiler_(compiler), files_(files), options_(std::move(options)) {}

  // Runs on pool threads, several at once, with the bundler's hygiene
  // globals installed. Each load reports syntax errors to a handler of its
  // own, rendered into text: they become the failure's message, or stand
  // above its own error.
  kuv::Result<kuv_bundler::LoadedModule> load(const kuv_common::FileName& name) const override;

 private:
  kuv::Result<kuv_bundler::LoadedModule> load_with_handler(
      const kuv_common::FileName& name, kuv_common::DiagnosticHandler& handler) const;
  // The file's text, registered: the entry's given text, or the file read
  // from disk.
  kuv::Result<kuv_common::SourceFile> source_of(const kuv_common::FileName& name) const;

  kuv::Compiler& compiler_;
  kuv::RequestFiles& files_;
  kuv::KotlinOptions options_;
};

}  // namespace kuv_node_bundler
