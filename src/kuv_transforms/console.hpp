// The console pass: every call `console.<method>(...)` gets one more
// argument, " at <file>:<line>", naming the source file and the line of its
// `console`, so that what generated code logs can be traced back to the
// dialect source: `console.log(x)` on line 12 of src/a.kuv becomes
// `console.log(x, " at src/a.kuv:12")`.
//
// Calls are matched by shape alone: a plain (non-computed) member call on an
// identifier named "console", whatever its binding. Calls nested anywhere
// are reached, type syntax is not entered. Lines are looked up through the
// registry; a call whose `console` has no position in the module's own file
// (one made by a pass, or moved in from another module) has no line that
// the location could name and is left alone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kuv_ast/ast.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class Console : public kuv_visit::VisitMutSkipTypeEntries<Console> {
 public:
  // `file_name` is written into the location text as given (the bundle
  // loader passes the module's path relative to its root).
  Console(std::string file_name, kuv_common::SourceFile file,
          std::shared_ptr<const kuv_common::SourceRegistry> source_registry)
      : file_name_(std::move(file_name)),
        file_(std::move(file)),
        source_registry_(std::move(source_registry)) {}

  void visit_mut_call_expr(kuv_ast::CallExpr& call);
  void visit_mut_accessibility(kuv_ast::Accessibility&) {}

  const std::string& file_name() const { return file_name_; }

 private:
  // The one-based line of a position of the module's file; none for any
  // other position.
  std::optional<uint32_t> line_of(kuv_common::BytePosition pos) const;
  // Appends the location argument to a `console.<name>(...)` call.
  void add_location(kuv_ast::CallExpr& call, const kuv_ast::Ident& object) const;

  std::string file_name_;
  kuv_common::SourceFile file_;
  std::shared_ptr<const kuv_common::SourceRegistry> source_registry_;
};

inline Console console(std::string file_name, kuv_common::SourceFile file,
                       std::shared_ptr<const kuv_common::SourceRegistry> source_registry) {
  return Console(std::move(file_name), std::move(file), std::move(source_registry));
}

}  // namespace kuv_transforms
