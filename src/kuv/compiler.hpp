// The driver object: one instance serves many requests at once. It owns the
// hygiene globals that are current while it parses and prints, the source
// registry in which every file of its requests is registered, and the store
// that collects comments for the requests that ask for them.
#pragma once

#include <memory>

#include "kuv_ast/ast.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/diagnostics.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/syntax.hpp"

namespace kuv {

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
  Result<kuv_ast::Module> parse(const kuv_common::SourceFileEntry& file,
                                kuv_common::DiagnosticHandler& handler,
                                kuv_common::CommentStore* comments,
                                kuv_parser::TypeScriptFlags flags);

 private:
  kuv_common::HygieneGlobals globals_;
  std::shared_ptr<kuv_common::SourceRegistry> source_registry_;
  kuv_common::CommentStore comments_;
};

}  // namespace kuv
